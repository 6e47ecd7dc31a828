// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the least change against the scan of every offset that
// defines it, and the STIr-only analysis the sweep and both of them rest on.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "input/selection.h"
#include "run/level_sweep.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Modulation values 0.05..0.95 and levels 35..85 dB SPL, drawn independently.
std::vector<TestPointBlock> uniform_points(std::size_t n, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> raw(0.05, 0.95), level(35.0, 85.0);
    std::vector<TestPointBlock> blocks(n);
    for (TestPointBlock& b : blocks)
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            b.mti_raw[k] = raw(random);
            b.SPL[k] = level(random);
        }
    return blocks;
}

// Seats of one room: a clarity and a gain per test point on a speech-like
// spectrum, up to 112 dB, so that a louder signal takes bands across the step
// of the masking factor at 100 dB.
std::vector<TestPointBlock> room_points(std::size_t n, unsigned seed) {
    constexpr BandValues SPECTRUM = {72, 76, 79, 77, 73, 67, 59};
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> clarity(0.30, 0.85), gain(-5.0, 30.0);
    std::normal_distribution<double> scatter(0.0, 0.02);
    std::vector<TestPointBlock> blocks(n);
    for (TestPointBlock& b : blocks) {
        const double c = clarity(random), g = gain(random);
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            b.mti_raw[k] = std::clamp(c + scatter(random), 0.0, 1.0);
            b.SPL[k] = SPECTRUM[k] + g + 50 * scatter(random);
        }
    }
    return blocks;
}

// Uniform test points with empty fields, levels of no bound and -0.0 sprinkled in.
std::vector<TestPointBlock> odd_points(std::size_t n, unsigned seed) {
    std::vector<TestPointBlock> blocks = uniform_points(n, seed);
    const double odd[] = {NaN, 1e6, -0.0, -1e6, 140.0};
    for (std::size_t i = 0; i < n; i += 7) blocks[i].SPL[i % BAND_COUNT] = odd[i / 7 % std::size(odd)];
    for (std::size_t i = 3; i < n; i += 11) blocks[i].mti_raw[i % BAND_COUNT] = NaN;
    return blocks;
}

struct Settings {
    const char* name;
    RunSettings settings;
};

const Settings SETTINGS[] = {
    {"defaults", RunSettings{}},
    {"no masking, threshold or speech, crest 3 dB",
     {.analysis = {.crest = 0, .apply_speech = false, .apply_mask = false, .apply_thresh = false}}},
    {"loud noise", {.analysis = {.noise_levels = {80, 82, 85, 80, 75, 70, 62}}}},
    {"masking factor from the band below", {.analysis = {.mask_from_band_below = true}}},
};

// Targets taken from the test points themselves, so that each kind comes up:
// met at 0, reached a few or many steps out, reached exactly at a test point's
// own STIr (a tie, which counts as reaching), and out of reach.
std::vector<LevelTarget> targets_for(LevelChangeAnalysis& analysis) {
    std::vector<double> stir(analysis.size());
    analysis.analyze_stir(0.0, stir);
    std::sort(stir.begin(), stir.end());
    const double median = stir[stir.size() / 2];
    const LevelChangeTerms far = analysis.terms(target_offset(analysis.kind(), 137));
    const double tie = analysis.stir_at(5, far);
    return {{.stir = median, .percent = 40.0},       {.stir = median + 0.02, .percent = 50.0},
            {.stir = median + 0.1, .percent = 70.0}, {.stir = tie, .percent = 100.0 / stir.size()},
            {.stir = tie, .percent = 30.0},          {.stir = 0.95, .percent = 50.0}};
}

void expect_same_answer(LevelChangeAnalysis& analysis, const LevelTarget& target) {
    SCOPED_TRACE("STIr " + std::to_string(target.stir) + " by " + std::to_string(target.percent) + " %");
    TargetSearchWork work;
    const TargetAnswer fast = find_level_target(analysis, target, {}, work);
    const TargetAnswer scan = scan_level_target(analysis, target);
    EXPECT_FALSE(work.scanned);
    ASSERT_EQ(fast.offset_db.has_value(), scan.offset_db.has_value());
    if (scan.offset_db) {
        EXPECT_EQ(bits(*fast.offset_db), bits(*scan.offset_db)) << *scan.offset_db;
        EXPECT_EQ(fast.percent_at_offset, scan.percent_at_offset);
    }
    EXPECT_EQ(fast.now_percent, scan.now_percent);
    EXPECT_EQ(target_line(fast), target_line(scan));
}

TEST(LevelTargetSearch, TheScansAnswerOnGeneratedTestPoints) {
    struct Points {
        const char* name;
        std::vector<TestPointBlock> blocks;
    };
    const Points points[] = {
        {"uniform", uniform_points(150, 1)}, {"room", room_points(150, 2)}, {"odd", odd_points(150, 3)}};
    for (const Points& p : points) {
        for (const Settings& s : SETTINGS) {
            for (LevelChangeKind kind : {LevelChangeKind::signal, LevelChangeKind::noise}) {
                SCOPED_TRACE(std::string(p.name) + ", " + s.name + ", " +
                             std::string(level_change_name(kind)));
                LevelChangeAnalysis analysis(p.blocks, s.settings, kind, 3);
                for (const LevelTarget& target : targets_for(analysis)) expect_same_answer(analysis, target);
            }
        }
    }
}

TEST(LevelTargetSearch, TheScansAnswerOnTheExamples) {
    const Selection selection =
        read_selection({KORAX_EXAMPLES_DIR "/lecture_hall.csv", KORAX_EXAMPLES_DIR "/meeting_room.csv"});
    ASSERT_FALSE(selection.blocks.empty());
    for (LevelChangeKind kind : {LevelChangeKind::signal, LevelChangeKind::noise}) {
        SCOPED_TRACE(level_change_name(kind));
        LevelChangeAnalysis analysis(selection.blocks, RunSettings{}, kind);
        for (const LevelTarget& target : targets_for(analysis)) expect_same_answer(analysis, target);
        for (const LevelTarget& target :
             {LevelTarget{.stir = 0.5, .percent = 90}, LevelTarget{.stir = 0.45, .percent = 50},
              LevelTarget{.stir = 0.6, .percent = 50}, LevelTarget{.stir = 0.3, .percent = 10}})
            expect_same_answer(analysis, target);
    }
}

// The search settles most offsets without analysing them: on test points
// whose STIr is far from the target everywhere, a bound or two each.
TEST(LevelTargetSearch, AnOutOfReachTargetIsSettledByBounds) {
    const std::vector<TestPointBlock> blocks = uniform_points(2000, 4);
    for (LevelChangeKind kind : {LevelChangeKind::signal, LevelChangeKind::noise}) {
        SCOPED_TRACE(level_change_name(kind));
        LevelChangeAnalysis analysis(blocks, RunSettings{}, kind);
        TargetSearchWork work;
        EXPECT_FALSE(find_level_target(analysis, {.stir = 0.9, .percent = 90}, {}, work).offset_db);
        EXPECT_LE(work.bounded + work.analyzed, 3 * blocks.size());
        EXPECT_EQ(work.full_passes, 1u);
    }
}

// Progress goes in steps ruled out, up to the answer's step at the end.
TEST(LevelTargetSearch, ProgressCountsTheStepsRuledOut) {
    const std::vector<TestPointBlock> blocks = room_points(300, 5);
    LevelChangeAnalysis analysis(blocks, RunSettings{}, LevelChangeKind::noise);
    const double beyond_the_median = targets_for(analysis)[1].stir;
    std::vector<ProgressStep> steps;
    const TargetAnswer answer = find_level_target(analysis, {.stir = beyond_the_median, .percent = 50},
                                                  [&](const ProgressStep& s) { steps.push_back(s); });
    ASSERT_TRUE(answer.offset_db);
    const auto answer_step = static_cast<std::size_t>(std::round(-*answer.offset_db * TARGET_STEPS_PER_DB));
    ASSERT_GE(steps.size(), 2u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].total, static_cast<std::size_t>(TARGET_MAX_STEPS));
        EXPECT_LE(steps[i].done, answer_step);
        if (i > 0) {
            EXPECT_GE(steps[i].done, steps[i - 1].done);
        }
        ASSERT_TRUE(steps[i].best_percent);
        EXPECT_LE(*steps[i].best_percent, 100.0);
    }
    EXPECT_EQ(steps.back().done, answer_step);
    EXPECT_GE(*steps.back().best_percent, 50.0);
}

// The STIr alone, one test point or all of them, is the full analysis's STIr
// to the bit, on any number of threads; so is every row of a sweep.
TEST(LevelChangeStir, TheFullAnalysisStirToTheBit) {
    const std::vector<TestPointBlock> blocks = odd_points(5000, 6);
    for (LevelChangeKind kind : {LevelChangeKind::signal, LevelChangeKind::noise}) {
        for (unsigned jobs : {1u, 3u}) {
            SCOPED_TRACE(std::string(level_change_name(kind)) + ", jobs " + std::to_string(jobs));
            LevelChangeAnalysis analysis(blocks, RunSettings{}, kind, jobs);
            std::vector<double> stir(blocks.size());
            for (double offset : {7.3, -12.0, -0.0, 0.0}) {
                const std::vector<TestPointResult> full = analysis.analyze(offset);
                analysis.analyze_stir(offset, stir);
                const LevelChangeTerms terms = analysis.terms(offset);
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    ASSERT_EQ(bits(stir[i]), bits(full[i].STIr))
                        << "offset " << offset << ", test point " << i;
                    ASSERT_EQ(bits(analysis.stir_at(i, terms)), bits(full[i].STIr));
                }
            }
            const std::vector<double> offsets = {-3.0, 0.0, 4.5};
            const std::vector<SweepRow> rows = level_sweep(analysis, offsets);
            for (std::size_t r = 0; r < offsets.size(); ++r) {
                const SweepRow want = sweep_row(offsets[r], analysis.analyze(offsets[r]));
                EXPECT_EQ(bits(rows[r].all.mean), bits(want.all.mean));
                EXPECT_EQ(bits(rows[r].best90.mean), bits(want.best90.mean));
                EXPECT_EQ(bits(rows[r].best90.min), bits(want.best90.min));
                EXPECT_EQ(bits(rows[r].all.share_050), bits(want.all.share_050));
            }
        }
    }
}

}  // namespace
}  // namespace korax
