// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "run/level_sweep.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const BandValues RAW_A = {0.55, 0.60, 0.62, 0.65, 0.68, 0.70, 0.72};
const BandValues SPL_A = {75, 78, 80, 78, 74, 68, 60};

TestPointBlock make_block(const BandValues& raw, const BandValues& spl) { return {raw, spl}; }

BandValues plus(BandValues levels, double db) {
    for (double& v : levels) v += db;
    return levels;
}

// Every double of both records, compared as bits: -0.0 is not +0.0 here, and
// NaN equals NaN.
void expect_same_bits(const TestPointResult& got, const TestPointResult& want) {
    auto bits = [](const TestPointResult& r) {
        std::vector<std::uint64_t> out;
        for (double v : r.SPLs) out.push_back(std::bit_cast<std::uint64_t>(v));
        for (double v : r.MTI_unw) out.push_back(std::bit_cast<std::uint64_t>(v));
        for (double v : {r.STIr, r.Z, r.A}) out.push_back(std::bit_cast<std::uint64_t>(v));
        return out;
    };
    EXPECT_EQ(bits(got), bits(want));
}

RunSettings plain_settings() {
    RunSettings s;
    s.analysis = {.crest = 0,
                  .apply_speech = false,
                  .apply_mask = false,
                  .apply_thresh = false,
                  .noise_levels = DEFAULT_NOISE_LEVELS};
    return s;
}

RunSettings noise_excluded() {
    RunSettings s;
    s.apply_noise = false;
    s.analysis.noise_levels.fill(EXCLUDED_NOISE_LEVEL);
    return s;
}

TEST(LevelChange, OffsetZeroIsTheOrdinaryAnalysisToTheBit) {
    BandValues minus_zero = SPL_A, empty_spl = SPL_A, empty_raw = RAW_A;
    minus_zero[2] = -0.0;
    empty_spl[4] = NaN;
    empty_raw[1] = NaN;
    const std::vector<TestPointBlock> blocks = {make_block(RAW_A, SPL_A), make_block(RAW_A, minus_zero),
                                                make_block(RAW_A, empty_spl), make_block(empty_raw, SPL_A)};
    struct Case {
        const char* name;
        RunSettings settings;
        LevelChangeKind kind;
    };
    const Case cases[] = {
        {"defaults, signal", RunSettings{}, LevelChangeKind::signal},
        {"defaults, noise", RunSettings{}, LevelChangeKind::noise},
        {"all off, signal", plain_settings(), LevelChangeKind::signal},
        {"all off, noise", plain_settings(), LevelChangeKind::noise},
        {"noise excluded, signal", noise_excluded(), LevelChangeKind::signal},
    };
    for (const Case& c : cases) {
        for (double zero : {0.0, -0.0}) {
            SCOPED_TRACE(std::string(c.name) + (std::signbit(zero) ? ", -0" : ", +0"));
            LevelChangeAnalysis analysis(blocks, c.settings, c.kind);
            const std::vector<TestPointResult> results = analysis.analyze(zero);
            ASSERT_EQ(results.size(), blocks.size());
            for (std::size_t i = 0; i < blocks.size(); ++i)
                expect_same_bits(results[i], analyze_test_point(blocks[i], c.settings.analysis));
        }
    }
    // With no crest and no speech correction a measured -0.0 dB stays -0.0 dB;
    // adding an offset of +0.0 would have made it +0.0.
    LevelChangeAnalysis analysis(blocks, plain_settings(), LevelChangeKind::signal);
    EXPECT_TRUE(std::signbit(analysis.analyze(0.0)[1].SPLs[2]));
    EXPECT_TRUE(std::signbit(analysis.analyze(-0.0)[1].S500()));
}

// Test point A under the default settings, worked by hand from the formulas of
// the analysis (in a short script, independent of this code): the speech
// source 10 dB louder, and the noise 10 dB quieter.
TEST(LevelChange, TestPointAAtTenDecibelsMoreSignalAndLessNoise) {
    const std::vector<TestPointBlock> blocks = {make_block(RAW_A, SPL_A)};
    struct Case {
        const char* name;
        LevelChangeKind kind;
        double offset;
        BandValues SPLs, MTI_unw;
        double STIr, Z, A;
    };
    const Case cases[] = {
        {"signal +10 dB",
         LevelChangeKind::signal,
         10.0,
         {73.5, 79.5, 81.0, 73.0, 63.0, 51.0, 37.0},
         {0.521092072394751, 0.5776359586277227, 0.5846884107030289, 0.5774580342717426, 0.5566088842301535,
          0.42525651071844356, 0.2612689287303487},
         0.5086261395370055,
         84.14109975257618,
         79.81607785522834},
        {"noise -10 dB",
         LevelChangeKind::noise,
         -10.0,
         {63.5, 69.5, 71.0, 63.0, 53.0, 41.0, 27.0},
         {0.5137883995977565, 0.5788848780774298, 0.5888309799284864, 0.5940895870626361, 0.558434509166952,
          0.42545497122801285, 0.26013405471627243},
         0.5127162254803537,
         74.14109975257618,
         69.81607785522834},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelChangeAnalysis analysis(blocks, RunSettings{}, c.kind);
        const TestPointResult r = analysis.analyze(c.offset).at(0);
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            EXPECT_DOUBLE_EQ(r.SPLs[k], c.SPLs[k]) << "band " << k;
            EXPECT_NEAR(r.MTI_unw[k], c.MTI_unw[k], 1e-12) << "band " << k;
        }
        EXPECT_NEAR(r.STIr, c.STIr, 1e-12);
        EXPECT_NEAR(r.Z, c.Z, 1e-9);
        EXPECT_NEAR(r.A, c.A, 1e-9);
    }
}

// The level change rides on the parallel batch: any number of threads gives
// the results of one thread, to the bit.
TEST(LevelChange, TheSameResultsOnAnyNumberOfThreads) {
    std::vector<TestPointBlock> blocks;
    for (int i = 0; i < 3000; ++i) {
        BandValues raw = RAW_A, spl = SPL_A;
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            raw[k] = 0.05 + 0.9 * ((i * 7 + static_cast<int>(k) * 13) % 101) / 100.0;
            spl[k] = 35.0 + (i * 11 + static_cast<int>(k) * 5) % 50;
        }
        blocks.push_back(make_block(raw, spl));
    }
    for (const auto& [kind, offset] :
         {std::pair{LevelChangeKind::signal, 7.5}, {LevelChangeKind::noise, -3.2}}) {
        SCOPED_TRACE(level_change_name(kind));
        const std::vector<TestPointResult> one =
            LevelChangeAnalysis(blocks, RunSettings{}, kind, 1).analyze(offset);
        for (unsigned jobs : {2u, 3u, 8u}) {
            SCOPED_TRACE(jobs);
            const std::vector<TestPointResult> many =
                LevelChangeAnalysis(blocks, RunSettings{}, kind, jobs).analyze(offset);
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t i = 0; i < one.size(); ++i) expect_same_bits(many[i], one[i]);
        }
    }
}

TEST(LevelChange, ANoiseChangeNeedsTheNoiseIncluded) {
    const std::vector<TestPointBlock> blocks = {make_block(RAW_A, SPL_A)};
    EXPECT_THROW(LevelChangeAnalysis(blocks, noise_excluded(), LevelChangeKind::noise),
                 std::invalid_argument);
    EXPECT_NO_THROW(LevelChangeAnalysis(blocks, noise_excluded(), LevelChangeKind::signal));
    EXPECT_EQ(level_change_kind("signal"), LevelChangeKind::signal);
    EXPECT_EQ(level_change_kind("noise"), LevelChangeKind::noise);
    EXPECT_EQ(level_change_kind("Noise"), std::nullopt);
}

// Test point A alone, default settings. The first offsets that reach each STIr
// and the STIr just before them were worked by hand on the 0.1 dB grid. A
// louder signal also raises the masking: A peaks near STIr 0.587 at about
// +20 dB and falls to 0.444 at +60 dB, so a search that looked at +60 dB first
// would call 0.50 out of reach.
TEST(LevelTarget, FirstOffsetOnTheGridAndTheStepBeforeIt) {
    const std::vector<TestPointBlock> blocks = {make_block(RAW_A, SPL_A)};
    struct Case {
        LevelChangeKind kind;
        double stir;
        std::optional<double> offset;
        double stir_at_offset, stir_one_step_before;
    };
    const Case cases[] = {
        {LevelChangeKind::noise, 0.30, 0.0, 0.3289047922497271, NaN},
        {LevelChangeKind::noise, 0.40, -3.6, 0.4019233465304174, 0.3999223408521213},
        {LevelChangeKind::noise, 0.45, -6.2, 0.451380878243535, 0.4495658693471845},
        {LevelChangeKind::noise, 0.50, -9.2, 0.5010459875012457, 0.4995408675860997},
        {LevelChangeKind::noise, 0.60, -18.7, 0.6006044402880506, 0.5999529290443156},
        {LevelChangeKind::noise, 0.70, std::nullopt, NaN, NaN},
        {LevelChangeKind::signal, 0.30, 0.0, 0.3289047922497271, NaN},
        {LevelChangeKind::signal, 0.40, 3.6, 0.4010886262848491, 0.399111236160514},
        {LevelChangeKind::signal, 0.45, 6.3, 0.4514744711111517, 0.4497119134196975},
        {LevelChangeKind::signal, 0.50, 9.4, 0.5005029487176804, 0.4991053737953291},
        {LevelChangeKind::signal, 0.60, std::nullopt, NaN, NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(level_change_name(c.kind)) + " " + std::to_string(c.stir));
        LevelChangeAnalysis analysis(blocks, RunSettings{}, c.kind);
        const TargetAnswer answer = find_level_target(analysis, {.stir = c.stir, .percent = 100.0});
        EXPECT_EQ(answer.test_points, 1u);
        EXPECT_EQ(answer.now_percent, c.stir < 0.3289 ? 100.0 : 0.0);
        ASSERT_EQ(answer.offset_db.has_value(), c.offset.has_value());
        if (!c.offset) continue;
        EXPECT_EQ(*answer.offset_db, *c.offset);  // the grid value itself, not a sum of steps
        EXPECT_EQ(answer.percent_at_offset, 100.0);
        EXPECT_NEAR(analysis.analyze(*c.offset).at(0).STIr, c.stir_at_offset, 1e-12);
        if (*c.offset == 0.0) continue;
        const double before = *c.offset + (c.kind == LevelChangeKind::signal ? -0.1 : 0.1);
        EXPECT_NEAR(analysis.analyze(before).at(0).STIr, c.stir_one_step_before, 1e-12);
    }
    LevelChangeAnalysis signal(blocks, RunSettings{}, LevelChangeKind::signal);
    EXPECT_NEAR(signal.analyze(60.0).at(0).STIr, 0.4442685479467127, 1e-12);
}

// 29 of 100 test points reach the STIr from the start: that is 29 %, although
// 29.0 / 100 * 100 gives 28.999999999999996 in doubles.
TEST(LevelTarget, AShareIsComparedInCounts) {
    std::vector<TestPointBlock> blocks(29, make_block(RAW_A, plus(SPL_A, 20.0)));       // STIr 0.583
    blocks.resize(100, make_block({0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05}, SPL_A));  // STIr near 0
    LevelChangeAnalysis analysis(blocks, RunSettings{}, LevelChangeKind::noise);
    const TargetAnswer answer = find_level_target(analysis, {.stir = 0.5, .percent = 29.0});
    ASSERT_TRUE(answer.offset_db);
    EXPECT_EQ(*answer.offset_db, 0.0);
    EXPECT_FALSE(std::signbit(*answer.offset_db));
    EXPECT_FALSE(find_level_target(analysis, {.stir = 0.5, .percent = 29.5}).offset_db);
}

// The sweep tells each offset done; the full scan each step with the best share
// of the steps so far (the search's rounds: level_target_search_test.cpp).
TEST(LevelChangeProgress, OffsetsAndTheBestShare) {
    const std::vector<TestPointBlock> blocks = {make_block(RAW_A, SPL_A),
                                                make_block(RAW_A, plus(SPL_A, 20.0))};
    LevelChangeAnalysis analysis(blocks, RunSettings{}, LevelChangeKind::signal);
    std::vector<ProgressStep> told;
    const ProgressCallback keep = [&](const ProgressStep& step) { told.push_back(step); };

    const std::vector<double> offsets = {-3.0, 0.0, 3.0};
    EXPECT_EQ(level_sweep(analysis, offsets, keep).size(), 3u);
    ASSERT_EQ(told.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(told[i].done, i + 1);
        EXPECT_EQ(told[i].total, 3u);
        EXPECT_FALSE(told[i].best_percent);
    }

    // Test point A reaches 0.45 at +6.3 dB, the louder one from the start.
    told.clear();
    const TargetAnswer answer = scan_level_target(analysis, {.stir = 0.45, .percent = 100.0}, keep);
    ASSERT_EQ(answer.offset_db, 6.3);
    ASSERT_EQ(told.size(), 64u);
    for (std::size_t k = 0; k < told.size(); ++k) {
        EXPECT_EQ(told[k].done, k);
        EXPECT_EQ(told[k].total, 600u);
        EXPECT_EQ(told[k].best_percent, k < 63 ? 50.0 : 100.0) << k;
    }
}

TEST(LevelTarget, NoTestPointReachesNothing) {
    LevelChangeAnalysis analysis({}, RunSettings{}, LevelChangeKind::signal);
    const TargetAnswer answer = find_level_target(analysis, {.stir = 0.5, .percent = 90.0});
    EXPECT_EQ(answer.test_points, 0u);
    EXPECT_FALSE(answer.offset_db);
}

}  // namespace
}  // namespace korax
