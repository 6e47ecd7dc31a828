// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/analysis.h"

namespace korax {
namespace {

// Checks the analysis of one test point against numbers worked out beforehand, from the two scalar
// helpers up to the complete result. Raw values and levels are packed by make_block and go through
// analyze_test_point with either default settings or the stripped-down ones of all_off, and the
// MTIs, STIr, corrected levels and totals that come out are compared within tolerances. RAW_A and
// SPL_A feed several tests at once, so changing either invalidates expected numbers in all of
// those. NaN plays the part of an empty value in the input and of an undefined total in the
// expectations.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

BandValues all(double v) { return {v, v, v, v, v, v, v}; }

// Both parameters have the same type, so swapped arguments would still compile; the raw values
// come first.
TestPointBlock make_block(const BandValues& raw, const BandValues& spl) { return {raw, spl}; }

// Index 1 is the 250 Hz band and index 2 the 500 Hz band, which is how the case names below refer
// to them.
const BandValues RAW_A = {0.55, 0.60, 0.62, 0.65, 0.68, 0.70, 0.72};
const BandValues SPL_A = {75, 78, 80, 78, 74, 68, 60};

// With crest 0 and no speech spectrum the corrected levels equal the measured ones. The quietest
// band of SPL_A, 60 dB, then stands 80 dB above the noise, so the MTIs depend practically on the
// raw values alone.
AnalysisSettings all_off() {
    AnalysisSettings s;
    s.crest = 0;
    s.apply_speech = s.apply_mask = s.apply_thresh = false;
    s.noise_levels = all(-20.0);
    return s;
}

TEST(TransformMti, DecayTimesOfTheTable) {
    struct Case {
        double raw, base, tolerance;
    };
    // Raw values are held to 0.05 to 0.95: -1 and 0 give the 32.8462 of 0.05, while 1 and 2 give
    // the 0.2687 of 0.95. NaN lands on the upper bound too.
    const Case cases[] = {
        {-1.0, 32.8462, 5e-5},  {0.0, 32.8462, 5e-5},   {0.05, 32.8462, 5e-5}, {0.2, 7.4194, 5e-5},
        {0.4, 2.3797, 5e-5},    {0.4994, 1.4932, 5e-5}, {0.6, 0.9756, 5e-5},   {0.8, 0.4574, 5e-5},
        {0.5006, 1.4852, 5e-5}, {0.95, 0.2687, 5e-5},   {1.0, 0.2687, 5e-5},   {2.0, 0.2687, 5e-5},
        {NaN, 0.2687, 5e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_NEAR(transform_mti(c.raw), c.base, c.tolerance);
    }
}

TEST(TransformMti, PlateauAroundOneHalfIsExact) {
    // t = 0.5 exactly: s = sqrt(0.75) / 0.5 / 1.278 = 1.35527..., and the cubic
    // in s evaluated from the left in doubles (1.4891771238887408).
    constexpr double AT_HALF = 0x1.7d3ab6450db10p+0;
    // The plateau includes both of its ends, 0.4995 and 0.5005. Just outside it the result moves
    // by about 0.004, to 1.4932 at 0.4994 and 1.4852 at 0.5006, so exact comparison tells the two
    // apart.
    for (double raw : {0.4995, 0.4998, 0.5, 0.5002, 0.5005}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(transform_mti(raw), AT_HALF);
    }
    EXPECT_NE(transform_mti(0.4994), AT_HALF);
    EXPECT_NE(transform_mti(0.5006), AT_HALF);
}

TEST(CalcFmask, PiecewiseWithBoundsInTheLowerRange) {
    struct Case {
        double level, factor, tolerance;
    };
    // The exponent of ten rises by 0.05 per dB up to 63 dB, by 0.18 per dB up to 67 dB and by 0.05
    // again up to 100 dB: 80 dB gives 10^-1.98 = 0.01047. At 100 dB there is a jump: exactly 100
    // still gives 0.1047, anything above gives 0.1, and so does NaN. A tolerance of 0.0 demands
    // the exact double.
    const Case cases[] = {
        {40.0, 0.00003162, 5e-9},
        {63.0, 0.0004467, 5e-8},
        {65.0, 0.001023, 5e-7},
        {67.0, 0.002344, 5e-7},
        {80.0, 0.01047, 5e-6},
        {100.0, 0.1047, 5e-5},
        {100.000001, 0.1, 0.0},
        {101.0, 0.1, 0.0},
        {NaN, 0.1, 0.0},
        // Continuous where the ranges meet: 10^-3.35 from both sides of 63 dB,
        // 10^-2.63 from both sides of 67 dB.
        {63.0, 4.4668359215096305e-4, 1e-12},
        {std::nextafter(63.0, 64.0), 4.4668359215096305e-4, 1e-12},
        {67.0, 2.3442288153199225e-3, 1e-12},
        {std::nextafter(67.0, 68.0), 2.3442288153199225e-3, 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(calc_fmask(c.level), c.factor, c.tolerance);
    }
}

struct WorkedCase {
    const char* name;
    BandValues raw, spl;
    AnalysisSettings settings;
    BandValues mti;
    double mti_tolerance;
    double stir, stir_tolerance;
    double z, a, level_tolerance;  // z NaN: the totals are not a number; tolerance < 0: not checked
};

void expect_result(const WorkedCase& c) {
    SCOPED_TRACE(c.name);
    const TestPointResult r = analyze_test_point(make_block(c.raw, c.spl), c.settings);
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(r.MTI_unw[k], c.mti[k], c.mti_tolerance);
    }
    EXPECT_NEAR(r.STIr, c.stir, c.stir_tolerance);
    // The negative tolerance has to be tested first, because such a case carries placeholder
    // totals of 0 that must not be compared.
    if (c.level_tolerance < 0) {
        EXPECT_GE(r.STIr, 0.0);
    } else if (std::isnan(c.z)) {
        // A NaN is near nothing, itself included, so a tolerance check could not confirm these
        // totals.
        EXPECT_TRUE(std::isnan(r.Z));
        EXPECT_TRUE(std::isnan(r.A));
    } else {
        EXPECT_NEAR(r.Z, c.z, c.level_tolerance);
        EXPECT_NEAR(r.A, c.a, c.level_tolerance);
    }
}

TEST(AnalyzeTestPoint, WorkedTestPoints) {
    AnalysisSettings mask_off;
    mask_off.apply_mask = false;
    BandValues raw_empty_500 = RAW_A;
    // An empty raw value must act like 0.95, since both transform to the same decay time; the two
    // cases therefore expect the same 0.628 at 500 Hz and the same STIr of 0.351.
    raw_empty_500[2] = NaN;
    BandValues raw_095_500 = RAW_A;
    raw_095_500[2] = 0.95;
    BandValues spl_empty_500 = SPL_A;
    // An empty level reaches further than an empty raw value: its own band and the next one up
    // both come out with an MTI of 1.0, and both totals become NaN, yet STIr remains a number.
    spl_empty_500[2] = NaN;
    // Only the lowest band differs from SPL_A by much, 105 dB instead of 75, so that it masks the
    // 250 Hz band strongly: that MTI is 0.529 without masking, 0.388 with it, and 0.107 with the
    // factor from the band below.
    const BandValues SPL_M = {105, 80, 80, 78, 74, 68, 60};
    const AnalysisSettings from_band_below{.mask_from_band_below = true};
    // With masking off, the choice of band for the factor must change nothing, so this case
    // repeats the numbers of mask_off.
    const AnalysisSettings mask_off_from_band_below{.apply_mask = false, .mask_from_band_below = true};

    // Empty braces in the settings place mean the defaults, with crest factor, speech spectrum,
    // masking and threshold all at work. The quiet signal has an MTI tolerance of 0.0: at 40 dB in
    // every band, each MTI must be exactly zero.
    const WorkedCase cases[] = {
        {"A",
         RAW_A,
         SPL_A,
         {},
         {0.4090, 0.5048, 0.4937, 0.4513, 0.3380, 0.1308, 0.0},
         5e-5,
         0.3289,
         5e-5,
         74.14,
         69.82,
         5e-3},
        {"M",
         RAW_A,
         SPL_M,
         {},
         {0.547, 0.388, 0.493, 0.451, 0.338, 0.131, 0.0},
         5e-4,
         0.330,
         5e-4,
         93.56,
         78.14,
         5e-3},
        {"M without masking",
         RAW_A,
         SPL_M,
         mask_off,
         {0.547, 0.529, 0.495, 0.453, 0.338, 0.131, 0.0},
         5e-4,
         0.336,
         5e-4,
         93.56,
         78.14,
         5e-3},
        // The factor of band k from band k-1's combined level: in M the 250 Hz
        // band's from 93.50 dB (0.0495) instead of 71.96 dB (0.00415).
        {"A, masking factor from the band below",
         RAW_A,
         SPL_A,
         from_band_below,
         {0.4090, 0.5051, 0.4939, 0.4466, 0.3372, 0.1307, 0.0},
         5e-5,
         0.3278,
         5e-5,
         74.14,
         69.82,
         5e-3},
        {"M, masking factor from the band below",
         RAW_A,
         SPL_M,
         from_band_below,
         {0.547, 0.107, 0.493, 0.447, 0.337, 0.131, 0.0},
         5e-4,
         0.328,
         5e-4,
         93.56,
         78.14,
         5e-3},
        {"M without masking, from the band below",
         RAW_A,
         SPL_M,
         mask_off_from_band_below,
         {0.547, 0.529, 0.495, 0.453, 0.338, 0.131, 0.0},
         5e-4,
         0.336,
         5e-4,
         93.56,
         78.14,
         5e-3},
        {"B",
         RAW_A,
         SPL_A,
         all_off(),
         {0.547, 0.594, 0.613, 0.639, 0.664, 0.680, 0.695},
         5e-4,
         0.649,
         5e-4,
         84.63,
         82.10,
         5e-3},
        {"A, empty mti_raw at 500 Hz",
         raw_empty_500,
         SPL_A,
         {},
         {0.4090, 0.5048, 0.628, 0.4513, 0.3380, 0.1308, 0.0},
         5e-4,
         0.351,
         5e-4,
         74.14,
         69.82,
         5e-3},
        {"A, 0.95 at 500 Hz",
         raw_095_500,
         SPL_A,
         {},
         {0.4090, 0.5048, 0.628, 0.4513, 0.3380, 0.1308, 0.0},
         5e-4,
         0.351,
         5e-4,
         74.14,
         69.82,
         5e-3},
        {"A, empty SPL at 500 Hz",
         RAW_A,
         spl_empty_500,
         {},
         {0.409, 0.505, 1.0, 1.0, 0.338, 0.131, 0.0},
         5e-4,
         0.520,
         5e-4,
         NaN,
         NaN,
         0},
        {"equal raw 0.5", all(0.5), all(70.0), all_off(), all(0.499), 5e-4, 0.499, 5e-4, 78.45, 76.99, 5e-3},
        {"quiet signal", RAW_A, all(40.0), {}, all(0.0), 0.0, 0.0, 5e-4, 35.80, 31.02, 5e-3},
        {"raw 0.05 everywhere",
         all(0.05),
         all(70.0),
         {},
         {0.005, 0.008, 0, 0, 0, 0, 0},
         5e-4,
         0.001,
         5e-4,
         0,
         0,
         -1},
    };
    for (const WorkedCase& c : cases) expect_result(c);
}

// The measured levels less the crest factor, plus the speech spectrum where it
// applies (added: +0.5 dB at 250 Hz); the Z and A totals are those of these
// corrected levels, worked out apart from this code.
TEST(AnalyzeTestPoint, CorrectedLevelsAndTotals) {
    struct Case {
        const char* name;
        BandValues spl;
        AnalysisSettings settings;
        BandValues levels;
        double z, a;
    };
    // In the first case the lowest band goes 75 - 9 - 2.5 = 63.5 and the fourth 78 - 9 - 6 = 63.
    // Crest 0 takes nothing off, so its levels and both totals lie 9 dB above the default ones.
    const Case cases[] = {
        {"A, defaults", SPL_A, {}, {63.5, 69.5, 71.0, 63.0, 53.0, 41.0, 27.0}, 74.141100, 69.816078},
        {"A, crest 3 dB",
         SPL_A,
         {.crest = 0},
         {72.5, 78.5, 80.0, 72.0, 62.0, 50.0, 36.0},
         83.141100,
         78.816078},
        {"A, no speech spectrum",
         SPL_A,
         {.apply_speech = false},
         {66.0, 69.0, 71.0, 69.0, 65.0, 59.0, 51.0},
         75.627613,
         73.102577},
        {"quiet signal", all(40.0), {}, {28.5, 31.5, 31.0, 25.0, 19.0, 13.0, 7.0}, 35.797875, 31.020466},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestPointResult r = analyze_test_point(make_block(RAW_A, c.spl), c.settings);
        // Every expected level is a multiple of 0.5 dB, which a double holds exactly, so no
        // tolerance is needed here, unlike for the logarithmic totals.
        EXPECT_EQ(r.SPLs, c.levels);
        EXPECT_NEAR(r.Z, c.z, 5e-7);
        EXPECT_NEAR(r.A, c.a, 5e-7);
    }
}

TEST(AnalyzeTestPoint, CrestLowersLevelsButMtisOnlyThroughCorr) {
    // Worked out apart from this code: with the signal far above -20 dB of
    // noise, corr stays within 1e-7 of 1 for either crest, so the MTIs agree to
    // seven decimals while the levels and both totals drop by 9 dB.
    const BandValues mti = {0.5468802, 0.5939370, 0.6126220, 0.6385178, 0.6639757, 0.6798885, 0.6953226};
    struct Case {
        int crest;
        BandValues SPLs;
        double z, a;
    };
    const Case cases[] = {
        {0, {75, 78, 80, 78, 74, 68, 60}, 84.627613, 82.102577},
        {9, {66, 69, 71, 69, 65, 59, 51}, 75.627613, 73.102577},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crest);
        AnalysisSettings settings = all_off();
        settings.crest = c.crest;
        const TestPointResult r = analyze_test_point(make_block(RAW_A, SPL_A), settings);
        EXPECT_EQ(r.SPLs, c.SPLs);
        // At crest 9 the weakest band is 51 dB, 71 dB above the noise; the noise share is then
        // 10^-7.1, about 8e-8, well inside this tolerance. One row of MTIs therefore serves both
        // crests.
        for (std::size_t k = 0; k < BAND_COUNT; ++k) EXPECT_NEAR(r.MTI_unw[k], mti[k], 5e-7) << "band " << k;
        EXPECT_NEAR(r.STIr, 0.6491405, 5e-7);
        EXPECT_NEAR(r.Z, c.z, 5e-6);
        EXPECT_NEAR(r.A, c.a, 5e-6);
    }
}

TEST(AnalyzeTestPoint, MtiFollowsRawValueWhenSignalIsClean) {
    struct Case {
        double raw, mti;
    };
    // The cases span the range the transform lets through, so 0.043 and 0.845 are the lowest and
    // highest MTIs a clean signal reaches.
    const Case cases[] = {{0.05, 0.043}, {0.2, 0.199}, {0.5, 0.499},
                          {0.6, 0.594},  {0.8, 0.753}, {0.95, 0.845}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const TestPointResult r = analyze_test_point(make_block(all(c.raw), all(100.0)), all_off());
        for (double mti : r.MTI_unw) EXPECT_NEAR(mti, c.mti, 5e-4);
        // Bounds the MTI from above; of these cases only 0.95, at 0.845, comes close to the limit.
        EXPECT_LT(r.MTI_unw[0], 0.8451);
    }
}

TEST(AnalyzeBlock, AppendsOneRecord) {
    // Starting with two records shows that the call appends: clearing or overwriting would not
    // leave three.
    std::vector<TestPointResult> results(2);
    _analyze_block(make_block(RAW_A, SPL_A), AnalysisSettings{}, results);
    // Being fatal, this check ends the test before back() could read a record that is not the new
    // one.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_NEAR(results.back().STIr, 0.3289, 5e-5);
}

}  // namespace
}  // namespace korax
