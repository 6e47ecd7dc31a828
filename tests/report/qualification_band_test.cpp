// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/qualification_band.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korax {
namespace {

// Checks the mapping from an STI value to its letter band and to its CIS value. Each band limit is
// tried together with the double directly below it, so a limit that moves by one bit or a
// comparison that turns from >= to > is noticed. The CIS test covers both the logarithm and the
// inputs that have no result.
struct BandCase {
    double sti;
    std::string letter;
};

// Stepping toward -1.0 gives the next lower double for the limits used here, which are all above
// -1.
double just_below(double v) { return std::nextafter(v, -1.0); }

TEST(QualificationBandTest, EveryLimitBelongsToItsBandAndTheNextDoubleDownDoesNot) {
    const std::vector<BandCase> cases = {
        {1.0, "A+"},
        {0.76, "A+"},
        {just_below(0.76), "A"},
        {0.72, "A"},
        {just_below(0.72), "B"},
        {0.68, "B"},
        {just_below(0.68), "C"},
        {0.64, "C"},
        {just_below(0.64), "D"},
        {0.60, "D"},
        {just_below(0.60), "E"},
        {0.56, "E"},
        {just_below(0.56), "F"},
        {0.52, "F"},
        {just_below(0.52), "G"},
        {0.48, "G"},
        {just_below(0.48), "H"},
        {0.44, "H"},
        {just_below(0.44), "I"},
        {0.40, "I"},
        {just_below(0.40), "J"},
        {0.36, "J"},
        {just_below(0.36), "U"},
        {0.0, "U"},
        {-0.2, "U"},
        // STIr is not clamped: values beyond 0..1 still get a band.
        {1.3, "A+"},
        {std::numeric_limits<double>::infinity(), "A+"},
        {-std::numeric_limits<double>::infinity(), "U"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const BandCase& c : cases) {
        // Hexadecimal output tells 0.76 from the double below it; in short decimal form both would
        // read the same.
        SCOPED_TRACE(testing::Message() << "STI " << std::hexfloat << c.sti);
        EXPECT_EQ(qualification_band(c.sti), c.letter);
    }
}

TEST(QualificationBandTest, AValueThatPrintsAs040ButIsBelowItIsBandJ) {
    // 0.7 - 0.3 is the double just below 0.4: compared on the double, not on
    // the rounded text.
    ASSERT_EQ(0.7 - 0.3, just_below(0.4));
    EXPECT_EQ(qualification_band(0.7 - 0.3), "J");
}

TEST(CisTest, OnePlusLog10ForPositiveStiAndNothingOtherwise) {
    struct Case {
        double sti;
        double expected;  // NaN: no CIS
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    // For example, 0.01 gives 1 + log10(0.01) = 1 - 2 = -1. Zero of either sign, negative values
    // and NaN give NaN.
    const std::vector<Case> cases = {
        {1.0, 1.0},   {0.1, 0.0},   {0.5, 0.69897000433601880}, {0.01, -1.0}, {0.0, none}, {-0.0, none},
        {-0.5, none}, {none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "STI " << c.sti);
        // NaN compares unequal to itself, so it needs its own check.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(cis(c.sti)));
        else
            EXPECT_DOUBLE_EQ(cis(c.sti), c.expected);
    }
}

}  // namespace
}  // namespace korax
