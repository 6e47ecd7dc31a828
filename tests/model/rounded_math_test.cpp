// SPDX-License-Identifier: GPL-3.0-or-later
// rounded_log10 and rounded_exp10 against MPFR's correctly rounded log10 and
// 10^x, bit for bit: random arguments over the ranges the analysis uses and
// over all doubles, the edges (powers of ten and two, the ends of the tables'
// intervals, the clamp limits, the ends of the normal range), the arguments
// that lie nearest a rounding boundary, and the multi-precision paths alone.
// Where MPFR is not at hand (a Windows build) the comparisons skip themselves;
// the special values are checked everywhere.
//
// KORAX_ROUNDING_SWEEP=N in the environment multiplies the random arguments N
// times, for a longer sweep than the suite's.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/analysis_formulas.h"
#include "model/levels.h"
#include "model/multiprecision.h"
#include "model/rounded_math.h"

#ifdef KORAX_HAVE_MPFR
#include <mpfr.h>
#endif

namespace korax {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }

// Special arguments, as the C library answers them.
TEST(RoundedMath, SpecialArguments) {
    struct Case {
        double x, log10, exp10;
    };
    const std::vector<Case> cases = {
        {0.0, -INF, 1.0},
        {-0.0, -INF, 1.0},
        {INF, INF, INF},
        {-INF, NaN, 0.0},
        {NaN, NaN, NaN},
        {-1.0, NaN, 0.1},
        {1.0, 0.0, 10.0},
        {10.0, 1.0, 1e10},
        {1e22, 22.0, INF},
        {23.0, 1.3617278360175928, 1e23},
        {309.0, 2.4899584794248346, INF},
        {-400.0, NaN, 0.0},
        {0x1p-60, -18.061799739838872, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const double log10 = rounded_log10(c.x), exp10 = rounded_exp10(c.x);
        if (std::isnan(c.log10)) {
            EXPECT_TRUE(std::isnan(log10));
        } else {
            EXPECT_EQ(bits_of(log10), bits_of(c.log10)) << log10;
        }
        if (std::isnan(c.exp10)) {
            EXPECT_TRUE(std::isnan(exp10));
        } else {
            EXPECT_EQ(bits_of(exp10), bits_of(c.exp10)) << exp10;
        }
    }
}

#ifdef KORAX_HAVE_MPFR

std::size_t sweep_factor() {
    const char* text = std::getenv("KORAX_ROUNDING_SWEEP");
    const long factor = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
    return factor > 1 ? static_cast<std::size_t>(factor) : 1;
}

class Mpfr {
public:
    Mpfr() {
        // The exponent range of doubles, subnormals included (mpfr_subnormalize).
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_init2(value_, 53);
        mpfr_init2(wide_, 256);
        mpfr_init2(exact_, 256);
    }
    ~Mpfr() {
        mpfr_clear(value_);
        mpfr_clear(wide_);
        mpfr_clear(exact_);
    }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;

    double log10(double x) { return rounded(x, mpfr_log10); }
    double exp10(double x) { return rounded(x, mpfr_exp10); }

    // |hi + lo - f(x)| / |hi|, f evaluated to 256 bits.
    double relative_error_log10(double x, double hi, double lo) {
        return relative_error(x, hi, lo, mpfr_log10);
    }
    double relative_error_exp10(double x, double hi, double lo) {
        return relative_error(x, hi, lo, mpfr_exp10);
    }

private:
    using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

    double rounded(double x, Function f) {
        mpfr_set_d(value_, x, MPFR_RNDN);
        const int inexact = f(value_, value_, MPFR_RNDN);
        mpfr_subnormalize(value_, inexact, MPFR_RNDN);
        return mpfr_get_d(value_, MPFR_RNDN);
    }

    double relative_error(double x, double hi, double lo, Function f) {
        mpfr_set_d(exact_, x, MPFR_RNDN);
        f(exact_, exact_, MPFR_RNDN);
        mpfr_set_d(wide_, hi, MPFR_RNDN);
        mpfr_add_d(wide_, wide_, lo, MPFR_RNDN);
        mpfr_sub(wide_, wide_, exact_, MPFR_RNDN);
        mpfr_div_d(wide_, wide_, hi, MPFR_RNDN);
        return std::fabs(mpfr_get_d(wide_, MPFR_RNDN));
    }

    mpfr_t value_, wide_, exact_;
};

struct Arguments {
    const char* what;
    std::vector<double> x;
};

std::vector<double> log_uniform(double low, double high, std::size_t count, std::mt19937_64& random) {
    std::uniform_real_distribution<double> exponent(std::log(low), std::log(high));
    std::vector<double> out(count);
    for (double& x : out) x = std::exp(exponent(random));
    return out;
}

std::vector<double> uniform(double low, double high, std::size_t count, std::mt19937_64& random) {
    std::uniform_real_distribution<double> draw(low, high);
    std::vector<double> out(count);
    for (double& x : out) x = draw(random);
    return out;
}

// Positive finite doubles with every bit pattern equally likely.
std::vector<double> any_positive(std::size_t count, std::mt19937_64& random) {
    std::vector<double> out;
    while (out.size() < count) {
        const double x = std::bit_cast<double>(random() >> 1);
        if (std::isfinite(x) && x > 0.0) out.push_back(x);
    }
    return out;
}

// x and the two doubles beside it on either side.
void with_neighbours(std::vector<double>& out, double x) {
    out.push_back(x);
    double below = x, above = x;
    for (int i = 0; i < 2; ++i) {
        below = std::nextafter(below, -INF);
        above = std::nextafter(above, INF);
        out.push_back(below);
        out.push_back(above);
    }
}

std::vector<double> log10_edges(Mpfr& mpfr) {
    std::vector<double> out;
    for (int n = -323; n <= 308; ++n) with_neighbours(out, mpfr.exp10(n));  // the powers of ten as doubles
    for (int n = -1074; n <= 1023; ++n) with_neighbours(out, std::ldexp(1.0, n));
    for (std::uint64_t entry = 0; entry < 512; ++entry)  // the ends of the table's intervals
        for (int power : {-1000, -3, 0, 5, 900})
            with_neighbours(out, std::ldexp(std::bit_cast<double>((0x3feull << 52) + (entry << 44)), power));
    for (double x : {TI_RATIO_LOW, TI_RATIO_HIGH, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min(), 0x1p-1022, 0x1.fffffffffffffp-1023})
        with_neighbours(out, x);
    out.erase(std::remove_if(out.begin(), out.end(), [](double x) { return !(x > 0.0) || std::isinf(x); }),
              out.end());
    return out;
}

std::vector<double> exp10_edges() {
    std::vector<double> out;
    for (int n = -330; n <= 310; ++n) with_neighbours(out, n);
    for (double x : {-307.65, -307.0, -290.0, -323.3, -323.6, -324.0, 308.25, 308.2547, 308.26, 0x1p-57,
                     -0x1p-57, 0x1p-40, -0x1p-40, 1e-17})
        with_neighbours(out, x);
    // The arguments of the analysis's powers: band levels with one decimal
    // from -40 to 200 dB (an intensity, the masking factor's three ranges) and
    // modulation values with three decimals (the decay time).
    for (int tenth = -400; tenth <= 2000; ++tenth) {
        const double level = tenth / 10.0;
        out.push_back((level - 93.98) / 10.0);
        out.push_back((0.5 * level - 65.0) / 10.0);
        out.push_back((1.8 * level - 146.9) / 10.0);
        out.push_back((0.5 * level - 59.8) / 10.0);
    }
    for (int thousandth = 50; thousandth <= 950; ++thousandth)
        out.push_back(3.0 * (thousandth / 1000.0 - 0.5));
    return out;
}

// The first argument where `f` and `expected` differ in the bits, as text, or "".
template <class F, class G>
std::string first_difference(const std::vector<double>& arguments, F&& f, G&& expected) {
    for (double x : arguments) {
        const double got = f(x), want = expected(x);
        if (bits_of(got) != bits_of(want)) {
            char text[128];
            std::snprintf(text, sizeof text, "x = %a: %a, not %a", x, got, want);
            return text;
        }
    }
    return "";
}

TEST(RoundedMath, Log10IsCorrectlyRounded) {
    Mpfr mpfr;
    std::mt19937_64 random(1);
    const std::size_t n = sweep_factor();
    const std::vector<Arguments> cases = {
        {"ratios of transmission indices", log_uniform(TI_RATIO_LOW, TI_RATIO_HIGH, 1000000 * n, random)},
        {"near 1", log_uniform(1.0 - 1e-6, 1.0 + 1e-6, 100000 * n, random)},
        {"intensities", log_uniform(1e-30, 1e30, 300000 * n, random)},
        {"any positive double", any_positive(300000 * n, random)},
        {"edges", log10_edges(mpfr)},
    };
    for (const Arguments& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_difference(c.x, rounded_log10, [&mpfr](double x) { return mpfr.log10(x); }), "");
    }
}

TEST(RoundedMath, Exp10IsCorrectlyRounded) {
    Mpfr mpfr;
    std::mt19937_64 random(2);
    const std::size_t n = sweep_factor();
    const std::vector<Arguments> cases = {
        {"intensities of band levels", uniform(-14.0, 11.0, 1000000 * n, random)},
        {"decay times", uniform(-1.35, 1.35, 200000 * n, random)},
        {"the whole range, subnormal results and overflow", uniform(-330.0, 310.0, 300000 * n, random)},
        {"near 0", uniform(-1e-12, 1e-12, 50000 * n, random)},
        {"edges", exp10_edges()},
    };
    for (const Arguments& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_difference(c.x, rounded_exp10, [&mpfr](double x) { return mpfr.exp10(x); }), "");
    }
}

// The fast evaluations stay well inside the error bounds that their rounding
// test assumes, and the arguments whose value lies nearest a rounding boundary
// (within 2^-60 of the value: some thousands of millions of random ones) round right.
TEST(RoundedMath, FastEvaluationsKeepTheirBoundsAndHardArgumentsRoundRight) {
    Mpfr mpfr;
    std::mt19937_64 random(3);
    const std::size_t n = sweep_factor();
    struct Function {
        const char* what;
        std::vector<double> x;
        bool (*evaluate)(double, double&, double&);
        double bound;
        double (*rounded)(double);
        bool log10;
    };
    std::vector<Function> functions = {
        {"log10", any_positive(2000000 * n, random), detail::log10_double_double, detail::LOG10_ERROR,
         rounded_log10, true},
        {"exp10", uniform(-290.0, 308.0, 2000000 * n, random), detail::exp10_double_double,
         detail::EXP10_ERROR, rounded_exp10, false},
    };
    for (const Function& f : functions) {
        SCOPED_TRACE(f.what);
        double worst = 0.0;
        std::size_t near = 0;
        for (std::size_t i = 0; i < f.x.size(); ++i) {
            const double x = f.x[i];
            double hi = 0.0, lo = 0.0;
            ASSERT_TRUE(f.evaluate(x, hi, lo)) << x;
            const bool hard = !detail::rounds_to_hi(hi, lo, 0x1p-60);
            if (i % 16 != 0 && !hard) continue;
            const double error =
                f.log10 ? mpfr.relative_error_log10(x, hi, lo) : mpfr.relative_error_exp10(x, hi, lo);
            worst = std::max(worst, error);
            if (!hard) continue;
            ++near;
            const double want = f.log10 ? mpfr.log10(x) : mpfr.exp10(x);
            ASSERT_EQ(bits_of(f.rounded(x)), bits_of(want)) << std::hexfloat << x;
        }
        EXPECT_LT(worst, f.bound / 8) << "worst 2^" << std::log2(worst);
        EXPECT_GT(near, 100u);
    }
}

// The analysis's own conversions take their logarithms and powers from here:
// each is the correctly rounded function of its argument, whichever C library
// the build has. Levels with one and two decimals, intensities of every size.
TEST(RoundedMath, TheAnalysisConversionsAreCorrectlyRounded) {
    Mpfr mpfr;
    std::mt19937_64 random(5);
    for (int hundredth = -4000; hundredth <= 20000; ++hundredth) {
        const double level = hundredth / 100.0;
        SCOPED_TRACE(level);
        ASSERT_EQ(bits_of(level_to_intensity(level)), bits_of(mpfr.exp10((level - REF_LEVEL) / 10.0)));
        const double fmask_argument = level <= 63.0    ? (0.5 * level - 65.0) / 10.0
                                      : level <= 67.0  ? (1.8 * level - 146.9) / 10.0
                                      : level <= 100.0 ? (0.5 * level - 59.8) / 10.0
                                                       : NaN;
        if (!std::isnan(fmask_argument)) {
            ASSERT_EQ(bits_of(calc_fmask(level)), bits_of(mpfr.exp10(fmask_argument)));
        }
    }
    for (double intensity : log_uniform(1e-12, 1e12, 200000, random)) {
        SCOPED_TRACE(intensity);
        ASSERT_EQ(bits_of(intensity_to_level(intensity)), bits_of(10.0 * mpfr.log10(intensity) + REF_LEVEL));
    }
}

// The multi-precision evaluations alone, on arguments of every kind.
TEST(RoundedMath, MultiPrecisionPathsAreCorrectlyRounded) {
    Mpfr mpfr;
    std::mt19937_64 random(4);
    std::vector<double> log_arguments = any_positive(8000, random);
    for (double x : log_uniform(0.5, 2.0, 4000, random)) log_arguments.push_back(x);
    for (int i = 0; i < 2000; ++i)
        log_arguments.push_back(std::bit_cast<double>((random() >> 12) | 1));  // subnormal
    EXPECT_EQ(first_difference(
                  log_arguments, [](double x) { return detail::log10_multiprecision(x); },
                  [&mpfr](double x) { return mpfr.log10(x); }),
              "");
    std::vector<double> exp_arguments = uniform(-330.0, 309.0, 8000, random);
    for (double x : uniform(-2.0, 2.0, 4000, random))
        if (std::fabs(x) >= 0x1p-57) exp_arguments.push_back(x);
    for (double x : uniform(-324.0, -307.0, 2000, random)) exp_arguments.push_back(x);  // subnormal results
    for (int k = -330; k <= 309; ++k) exp_arguments.push_back(k);
    EXPECT_EQ(first_difference(
                  exp_arguments, [](double x) { return detail::exp10_multiprecision(x); },
                  [&mpfr](double x) { return mpfr.exp10(x); }),
              "");
}

// Started at one word of fraction (an error bound of 2^-34, which decides
// hardly any rounding) or two (2^-98, which decides nearly all): what a lower
// precision decides is right, and what it leaves open is decided higher up.
TEST(RoundedMath, MultiPrecisionPathsRaiseTheirPrecisionUntilTheRoundingIsDecided) {
    Mpfr mpfr;
    std::mt19937_64 random(6);
    const std::vector<double> log_arguments = any_positive(2000, random);
    const std::vector<double> exp_arguments = uniform(-330.0, 309.0, 2000, random);
    const std::vector<std::vector<std::size_t>> starts = {{1, 20}, {2, 20}, {1, 2, 3}};
    for (const std::vector<std::size_t>& precisions : starts) {
        SCOPED_TRACE(precisions.front());
        EXPECT_EQ(first_difference(
                      log_arguments, [&](double x) { return detail::log10_multiprecision(x, precisions); },
                      [&mpfr](double x) { return mpfr.log10(x); }),
                  "");
        EXPECT_EQ(first_difference(
                      exp_arguments, [&](double x) { return detail::exp10_multiprecision(x, precisions); },
                      [&mpfr](double x) { return mpfr.exp10(x); }),
                  "");
    }
}

#else

TEST(RoundedMath, AgainstMpfr) { GTEST_SKIP() << "MPFR is not available to this build"; }

#endif

}  // namespace
}  // namespace korax
