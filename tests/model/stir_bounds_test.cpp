// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "model/analysis_reference.h"
#include "model/stir_bounds.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Shift {
    bool signal;
    double low_db, high_db;
};

LevelShifts shifts_of(const Shift& s) {
    if (s.signal) return {.signal_low_db = s.low_db, .signal_high_db = s.high_db};
    return {.noise_low_db = s.low_db, .noise_high_db = s.high_db};
}

TestPointBlock shifted(TestPointBlock block, const Shift& s, double offset_db) {
    if (s.signal)
        for (double& level : block.SPL) level += offset_db;
    return block;
}

AnalysisSettings shifted(AnalysisSettings settings, const Shift& s, double offset_db) {
    if (!s.signal)
        for (double& level : settings.noise_levels) level += offset_db;
    return settings;
}

// Every STIr of the analysis (kernel and straight formulas) at 0.1 dB steps
// across the shift range, and at its ends, lies within the bounds.
void expect_within(const TestPointBlock& block, const AnalysisSettings& settings, const Shift& s) {
    const StirRange range = stir_range(block, StirBoundTerms(settings), shifts_of(s));
    ASSERT_LE(range.low, range.high);
    const int steps = static_cast<int>(std::round((s.high_db - s.low_db) * 10));
    for (int k = 0; k <= steps; ++k) {
        const double offset = k == steps ? s.high_db : s.low_db + k / 10.0;
        const TestPointBlock b = shifted(block, s, offset);
        const AnalysisSettings a = shifted(settings, s, offset);
        for (double stir : {analyze_test_point(b, a).STIr, analyze_test_point_reference(b, a).STIr}) {
            ASSERT_GE(stir, range.low) << "offset " << offset;
            ASSERT_LE(stir, range.high) << "offset " << offset;
        }
    }
}

std::vector<AnalysisSettings> every_settings() {
    std::vector<AnalysisSettings> all;
    for (int crest : {0, 6, 9})
        for (unsigned switches = 0; switches < SWITCH_COMBINATIONS; ++switches)
            all.push_back(with_switches(AnalysisSettings{.crest = crest}, switches));
    return all;
}

// Random test points, levels up to 115 dB so that many bands cross the step of
// the masking factor at 100 dB, under every settings combination, over short
// and long shift ranges of both changes.
TEST(StirBounds, HoldEveryStirOfTheRange) {
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> raw(0.0, 1.0), level(20.0, 115.0), start(-60.0, 60.0);
    const Shift kinds[] = {{true, 0, 0}, {false, 0, 0}};
    for (const AnalysisSettings& settings : every_settings()) {
        for (int i = 0; i < 6; ++i) {
            TestPointBlock block;
            for (std::size_t k = 0; k < BAND_COUNT; ++k) {
                block.mti_raw[k] = raw(random);
                block.SPL[k] = level(random);
            }
            for (Shift s : kinds) {
                for (double width : {0.1, 1.5, 12.0, 60.0}) {
                    s.low_db = std::round(start(random) * 10) / 10;
                    s.high_db = s.low_db + width;
                    SCOPED_TRACE(std::string(s.signal ? "signal " : "noise ") + std::to_string(s.low_db) +
                                 " + " + std::to_string(width));
                    expect_within(block, settings, s);
                }
            }
        }
    }
}

// A range of one offset is a narrow bound of that offset's STIr, and one that
// holds a peak is no narrower than the values it holds.
TEST(StirBounds, NarrowAtOneOffset) {
    const TestPointBlock a = {{0.55, 0.60, 0.62, 0.65, 0.68, 0.70, 0.72}, {75, 78, 80, 78, 74, 68, 60}};
    const AnalysisSettings settings;
    for (double offset : {-30.0, 0.0, 20.0}) {
        const StirRange range = stir_range(a, StirBoundTerms(settings), shifts_of({true, offset, offset}));
        const double stir = analyze_test_point(shifted(a, {true, 0, 0}, offset), settings).STIr;
        EXPECT_NEAR(range.low, stir, 1e-7);
        EXPECT_NEAR(range.high, stir, 1e-7);
    }
    // Test point A's STIr peaks near 0.587 at about +20 dB of signal.
    const StirRange around_peak = stir_range(a, StirBoundTerms(settings), shifts_of({true, 0.0, 60.0}));
    EXPECT_LE(around_peak.low, 0.329);
    EXPECT_GE(around_peak.high, 0.587);
}

// Empty fields and levels out of all measure: an empty level is bounded as the
// analysis takes it, a level beyond any bound leaves the range open.
TEST(StirBounds, EmptyAndOutlandishLevels) {
    const BandValues raw = {0.55, 0.60, 0.62, 0.65, 0.68, 0.70, 0.72};
    const BandValues spl = {75, 78, 80, 78, 74, 68, 60};
    struct Case {
        const char* name;
        std::size_t band;
        double raw, spl;
        bool bounded;
    };
    const Case cases[] = {
        {"empty SPL at 125 Hz", 0, 0.55, NaN, true},
        {"empty SPL at 1 kHz", 3, 0.65, NaN, true},
        {"empty modulation", 5, NaN, 68, true},
        {"-0.0 dB", 2, 0.62, -0.0, true},
        {"1e6 dB", 4, 0.68, 1e6, false},
        {"-inf dB", 1, 0.60, -std::numeric_limits<double>::infinity(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPointBlock block = {raw, spl};
        block.mti_raw[c.band] = c.raw;
        block.SPL[c.band] = c.spl;
        for (const AnalysisSettings& settings : every_settings()) {
            for (const Shift& s : {Shift{true, 0.0, 30.0}, Shift{false, -30.0, 0.0}}) {
                const StirRange range = stir_range(block, StirBoundTerms(settings), shifts_of(s));
                if (!c.bounded) {
                    EXPECT_EQ(range.low, -std::numeric_limits<double>::infinity());
                    EXPECT_EQ(range.high, std::numeric_limits<double>::infinity());
                    continue;
                }
                expect_within(block, settings, s);
            }
        }
    }
}

}  // namespace
}  // namespace korax
