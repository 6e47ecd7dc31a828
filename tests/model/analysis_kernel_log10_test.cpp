// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's log10 of many values against rounded_log10, bit for bit: the
// arguments of transmission indices, the whole range of doubles, the ends of
// every table interval, the arguments it hands on, and every count around the
// groups of four and the chunks of 64.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "model/analysis_formulas.h"
#include "model/analysis_kernel_log10.h"
#include "model/rounded_math.h"
#include "platform/code_path.h"

namespace korax {
namespace {

using Log10InPlace = void (*)(double*, std::size_t);

// The first index where `log10` differs from rounded_log10 in the bits, or -1.
long first_difference(Log10InPlace log10, const std::vector<double>& arguments) {
    std::vector<double> values = arguments;
    log10(values.data(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::bit_cast<std::uint64_t>(values[i]) !=
            std::bit_cast<std::uint64_t>(rounded_log10(arguments[i])))
            return static_cast<long>(i);
    return -1;
}

// Arguments spread evenly over the logarithms from `low` to `high`; every
// third rounded to four decimals, as the ratios of exported values come out.
std::vector<double> log_uniform(double low, double high, std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(std::log(low), std::log(high));
    std::vector<double> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = std::exp(exponent(random));
        if (i % 3 == 0 && out[i] > 1e-3) out[i] = std::round(out[i] * 1e4) / 1e4;
    }
    return out;
}

// Both ends of each of the table's 512 intervals of [0.5, 2) and the doubles
// beside them, over several powers of two; the powers of two and ten; and what
// is not a positive normal double.
std::vector<double> awkward_arguments() {
    std::vector<double> out;
    for (std::uint64_t entry = 0; entry < 512; ++entry) {
        const double low = std::bit_cast<double>((0x3feull << 52) + (entry << 44));
        const double high = std::bit_cast<double>((0x3feull << 52) + ((entry + 1) << 44) - 1);
        for (int power : {-5, -1, 0, 1, 4, 600, -1000})
            for (double x : {low, std::nextafter(low, 3.0), high, std::nextafter(high, 0.0)})
                out.push_back(std::ldexp(x, power));
    }
    for (int power = -1074; power <= 1023; ++power) out.push_back(std::ldexp(1.0, power));
    for (int power = -307; power <= 308; ++power) out.push_back(std::pow(10.0, power));
    constexpr double INF = std::numeric_limits<double>::infinity();
    for (double x :
         {0.0, -0.0, -1.0, -INF, INF, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::denorm_min(), 0x1.fffffffffffffp-1023, 0x1p-1022,
          std::numeric_limits<double>::max(), TI_RATIO_LOW, TI_RATIO_HIGH, 1.0 - 0x1p-53, 1.0 + 0x1p-52})
        out.push_back(x);
    return out;
}

// The entry point, and the vector log by name wherever it can run.
std::vector<Log10InPlace> implementations() {
    std::vector<Log10InPlace> out = {&detail::log10_in_place};
#ifdef KORAX_VECTOR_LOG10
    if (cpu_has_avx2() && cpu_has_fma()) out.push_back(&detail::log10_in_place_avx2);
#endif
    return out;
}

TEST(KernelLog10, GivesRoundedLog10Bits) {
    struct Case {
        const char* what;
        std::vector<double> arguments;
    };
    const std::vector<Case> cases = {
        {"ratios of transmission indices", log_uniform(TI_RATIO_LOW, TI_RATIO_HIGH, 2000000, 1)},
        {"near 1, where the margins matter most", log_uniform(0.9, 1.1, 10000000, 2)},
        {"intensities of levels", log_uniform(1e-30, 1e30, 500000, 3)},
        {"all doubles", log_uniform(1e-307, 1e307, 500000, 4)},
        {"awkward", awkward_arguments()},
    };
    for (Log10InPlace log10 : implementations()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const long at = first_difference(log10, c.arguments);
            EXPECT_EQ(at, -1) << "argument " << (at < 0 ? 0.0 : c.arguments[static_cast<std::size_t>(at)]);
        }
    }
}

// Every count from 0 to 140 writes exactly its values, around the groups of
// four and the chunks of 64.
TEST(KernelLog10, WritesExactlyTheCountGiven) {
    const std::vector<double> arguments = log_uniform(0.01, 100.0, 150, 5);
    for (Log10InPlace log10 : implementations()) {
        for (std::size_t count = 0; count <= 140; ++count) {
            SCOPED_TRACE(count);
            std::vector<double> values = arguments;
            log10(values.data(), count);
            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(
                    std::bit_cast<std::uint64_t>(values[i]),
                    std::bit_cast<std::uint64_t>(i < count ? rounded_log10(arguments[i]) : arguments[i]))
                    << "value " << i;
        }
    }
}

}  // namespace
}  // namespace korax
