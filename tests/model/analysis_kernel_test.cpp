// SPDX-License-Identifier: GPL-3.0-or-later
// Both paths of the fast kernel against the straight formulas, bit for bit: a
// random sample of test points, a tenth of the values taken from a pool of edge
// values, half of them rounded as exports are, under every combination of crest
// factor and switches, with noise and without. The AVX2 path is skipped where the
// build or the processor has none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/analysis_kernel.h"
#include "model/analysis_reference.h"
#include "model/settings.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double TINY = std::numeric_limits<double>::denorm_min();
constexpr std::size_t SAMPLE = 100000;

// Raw values at and around every bound of the decay-time transform, and values no
// instrument writes but a file may hold.
const std::vector<double> EDGE_RAW = {NaN,  INF,  -INF,   -1.0,   0.0,     -0.0,    TINY,
                                      0.05, 0.95, 0.4995, 0.5005, 0.5,     0.4994,  0.5006,
                                      1.0,  2.0,  1e308,  -1e308, 0.04999, 0.95001, 1e-300};
// Levels that overflow or underflow the intensities, signed zeros, and the reference level.
const std::vector<double> EDGE_LEVEL = {NaN,    INF,  -INF,  0.0,    -0.0, TINY, 93.98, 500.0,
                                        -500.0, 4000, 1e308, -1e308, 63.0, 67.0, 100.0, 1e-300};

std::vector<TestPointBlock> sample_blocks() {
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> raw(0.0, 1.0), level(20.0, 110.0), unit(0.0, 1.0);
    std::uniform_int_distribution<std::size_t> pick_raw(0, EDGE_RAW.size() - 1),
        pick_level(0, EDGE_LEVEL.size() - 1);
    std::vector<TestPointBlock> blocks(SAMPLE);
    for (std::size_t i = 0; i < SAMPLE; ++i) {
        // Every other test point as an export writes it, three and one decimals,
        // so that values repeat as they do in long series.
        const bool rounded = i % 2 == 0;
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            double& mti_raw = blocks[i].mti_raw[k];
            double& SPL = blocks[i].SPL[k];
            mti_raw = unit(random) < 0.1 ? EDGE_RAW[pick_raw(random)] : raw(random);
            SPL = unit(random) < 0.1 ? EDGE_LEVEL[pick_level(random)] : level(random);
            if (rounded) {
                mti_raw = std::round(mti_raw * 1000.0) / 1000.0;
                SPL = std::round(SPL * 10.0) / 10.0;
            }
        }
    }
    return blocks;
}

const std::vector<TestPointBlock>& blocks() {
    static const std::vector<TestPointBlock> sample = sample_blocks();
    return sample;
}

// The bits of every field; every field is a double, so the bytes of two
// results are equal exactly when every field has the same bits (NaNs included).
static_assert(sizeof(TestPointResult) == (2 * BAND_COUNT + 3) * sizeof(double));
bool same_bits(const TestPointResult& a, const TestPointResult& b) {
    return std::memcmp(&a, &b, sizeof(TestPointResult)) == 0;
}

using Path = TestPointResult (*)(const TestPointBlock&, const SettingsTerms&);

// Every result of `path` equals the reference's to the bit.
void expect_path_identical(const AnalysisSettings& settings, Path path) {
    const std::vector<TestPointBlock>& sample = blocks();
    const SettingsTerms terms(settings);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < sample.size() && mismatches < 5; ++i) {
        if (!same_bits(path(sample[i], terms), analyze_test_point_reference(sample[i], settings))) {
            ++mismatches;
            ADD_FAILURE() << "test point " << i << " differs from the reference";
        }
    }
}

// The same for the entry points that choose the path: one test point at a time
// (with the terms kept per thread) and the batch.
void expect_entry_points_identical(const AnalysisSettings& settings) {
    const std::vector<TestPointBlock>& sample = blocks();
    std::vector<TestPointResult> batch(sample.size());
    analyze_batch(sample, settings, batch);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < sample.size() && mismatches < 5; ++i) {
        const TestPointResult expected = analyze_test_point_reference(sample[i], settings);
        const bool single_ok = same_bits(analyze_test_point(sample[i], settings), expected);
        const bool batch_ok = same_bits(batch[i], expected);
        if (!single_ok || !batch_ok) {
            ++mismatches;
            ADD_FAILURE() << "test point " << i << (single_ok ? "" : " analyze_test_point")
                          << (batch_ok ? "" : " analyze_batch") << " differs from the reference";
        }
    }
}

// The AVX2 path where this build has it and the processor runs it; nothing otherwise.
std::optional<Path> avx2_path() {
#ifdef KORAX_AVX2_KERNEL
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return &detail::analyze_with_terms_avx2;
#endif
    return std::nullopt;
}

// A crest setting and a combination of the correction switches (with_switches),
// with noise or without.
struct Combination {
    int crest;
    unsigned switches;
    bool noise;
};

std::vector<Combination> all_combinations() {
    std::vector<Combination> out;
    for (int crest : {0, 6, 9})
        for (unsigned switches = 0; switches < SWITCH_COMBINATIONS; ++switches)
            for (bool noise : {false, true}) out.push_back({crest, switches, noise});
    return out;
}

AnalysisSettings settings_of(const Combination& c) {
    AnalysisSettings settings = with_switches(AnalysisSettings{.crest = c.crest}, c.switches);
    if (!c.noise) settings.noise_levels.fill(EXCLUDED_NOISE_LEVEL);
    return settings;
}

class KernelExactness : public ::testing::TestWithParam<Combination> {};

TEST_P(KernelExactness, GenericPath) {
    expect_path_identical(settings_of(GetParam()), &detail::analyze_with_terms_generic);
}

TEST_P(KernelExactness, Avx2Path) {
    const std::optional<Path> avx2 = avx2_path();
    if (!avx2) GTEST_SKIP() << "no AVX2 path in this build or no AVX2 on this processor";
    expect_path_identical(settings_of(GetParam()), *avx2);
}

INSTANTIATE_TEST_SUITE_P(AllSettings, KernelExactness, ::testing::ValuesIn(all_combinations()),
                         [](const ::testing::TestParamInfo<Combination>& info) {
                             const Combination& c = info.param;
                             const AnalysisSettings settings = settings_of(c);
                             std::string name = "crest" + std::to_string(c.crest);
                             for (const CorrectionSwitch& s : CORRECTION_SWITCHES)
                                 if (settings.*s.field) (name += '_') += s.name;
                             return name + (c.noise ? "_noise" : "_nonoise");
                         });

// Noise levels the window's fields can hold (signed zeros, extremes) or that a
// parser could let through (NaN, infinities); through both paths and through the
// entry points that choose one.
TEST(KernelExactness, EdgeNoiseLevels) {
    const std::vector<BandValues> noise_rows = {
        {0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0},
        {NaN, 60.0, INF, 60.0, -INF, 50.0, 42.0},
        {1e308, -1e308, 500.0, -500.0, 93.98, TINY, 100.0},
    };
    for (const BandValues& noise : noise_rows) {
        SCOPED_TRACE(noise[0]);
        const AnalysisSettings settings{.noise_levels = noise};
        expect_path_identical(settings, &detail::analyze_with_terms_generic);
        if (const std::optional<Path> avx2 = avx2_path()) expect_path_identical(settings, *avx2);
        expect_entry_points_identical(settings);
    }
}

// The terms kept per thread follow every change of the settings copy, also a
// change back and forth between calls of one thread.
TEST(KernelExactness, SettingsChangingBetweenTestPoints) {
    const std::vector<TestPointBlock>& sample = blocks();
    const std::vector<AnalysisSettings> cycle = {
        AnalysisSettings{},
        AnalysisSettings{.crest = 0},
        AnalysisSettings{.apply_thresh = false},
        AnalysisSettings{.noise_levels = {-0.0, 0.0, 10.0, 20.0, 30.0, 40.0, NaN}},
    };
    for (std::size_t i = 0; i < 2000; ++i) {
        const AnalysisSettings& settings = cycle[i % cycle.size()];
        ASSERT_TRUE(same_bits(analyze_test_point(sample[i], settings),
                              analyze_test_point_reference(sample[i], settings)))
            << "test point " << i;
    }
}

}  // namespace
}  // namespace korax
