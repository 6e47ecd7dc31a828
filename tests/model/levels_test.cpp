// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "model/levels.h"
#include "report/number_text.h"

namespace korax {
namespace {

TEST(Levels, ReferenceLevelIsUnitIntensity) {
    // Compared without tolerance: the reference level must map to 1.0 and back exactly.
    EXPECT_EQ(level_to_intensity(93.98), 1.0);
    EXPECT_EQ(intensity_to_level(1.0), 93.98);
    // 60 dB is 33.98 dB under the reference, and 10^(-3.398) is 0.00039994.
    EXPECT_NEAR(level_to_intensity(60.0), 0.00039994, 1e-8);
    // The expected intensity is so small that the absolute tolerance above would accept even zero,
    // so the quotient is checked instead, to one part in ten thousand.
    EXPECT_NEAR(level_to_intensity(-20.0) / 3.9994e-12, 1.0, 1e-4);
}

TEST(Levels, TotalsOfBandLevels) {
    auto all = [](double level) { return BandValues{level, level, level, level, level, level, level}; };
    BandValues plus_one = DEFAULT_NOISE_LEVELS;
    for (double& level : plus_one) level += 1.0;
    // 360 dB under the 60 dB band is a factor of 1e-36, lost in a double's rounding, so the total
    // must be that band's own level.
    constexpr double FAR_BELOW = -300.0;
    const BandValues only_1k = {FAR_BELOW, FAR_BELOW, FAR_BELOW, 60.0, FAR_BELOW, FAR_BELOW, FAR_BELOW};

    struct Case {
        const char* name;
        BandValues levels;
        double z, a, tolerance;
        const char* z_shown;
        const char* a_shown;
    };
    // Totals add intensities, so a shift common to the seven bands shifts both totals alike: 8.451
    // at 0 dB becomes -11.549 at -20 dB.
    const Case cases[] = {
        {"default noise", DEFAULT_NOISE_LEVELS, 68.561, 65.201, 5e-4, " 68.6", " 65.2"},
        {"noise excluded", all(-20.0), -11.549, -13.015, 5e-4, "-11.5", "-13.0"},
        {"default noise + 1 dB", plus_one, 69.561, 66.201, 5e-4, " 69.6", " 66.2"},
        {"seven bands at 0 dB", all(0.0), 8.451, 6.985, 5e-4, "  8.5", "  7.0"},
        {"one band decides", only_1k, 60.0, 60.0, 1e-9, " 60.0", " 60.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double z = total_level(c.levels);
        const double a = total_level(c.levels, A_WEIGHTING);
        EXPECT_NEAR(z, c.z, c.tolerance);
        EXPECT_NEAR(a, c.a, c.tolerance);
        EXPECT_EQ(format_fixed(z, 5, 1), c.z_shown);
        EXPECT_EQ(format_fixed(a, 5, 1), c.a_shown);
    }
}

TEST(Levels, SevenEqualLevelsAddTenLogSeven) {
    const BandValues levels = {42.5, 42.5, 42.5, 42.5, 42.5, 42.5, 42.5};
    // Seven equal intensities are seven times one, which is 8.451 dB more.
    EXPECT_NEAR(total_level(levels), 42.5 + 10.0 * std::log10(7.0), 1e-9);
    EXPECT_NEAR(total_level(levels, A_WEIGHTING), 42.5 + 6.985, 5e-4);
}

TEST(NumberText, RoundsTheExactBinaryValue) {
    struct Case {
        double value;
        int width, precision;
        const char* text;
    };
    // 60.25 and 0.125 are exact in binary and so true ties. A NaN is padded like a number but
    // loses its sign.
    const Case cases[] = {
        {60.25, 0, 1, "60.2"},       // tie to even
        {0.125, 0, 2, "0.12"},       // tie to even
        {-0.04, 5, 1, " -0.0"},      // sign kept
        {-0.7, 7, 1, "   -0.7"},     // field keeps its width
        {12345.6, 5, 1, "12345.6"},  // wider than the field, never cut
        {std::nan(""), 7, 1, "    nan"}, {-std::nan(""), 5, 3, "  nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_fixed(c.value, c.width, c.precision), c.text);
    }
}

}  // namespace
}  // namespace korax
