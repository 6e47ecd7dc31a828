// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/rounded_math.h"

#include <bit>
#include <cstdint>

#include "model/double_double.h"
#include "model/multiprecision.h"
#include "model/rounded_math_tables.h"
#include "platform/code_path.h"

namespace korax {

namespace detail {

namespace {

constexpr double LOG10_2_HI = 0x1.34413509f6000p-2;  // 41 bits: y * LOG10_2_HI is exact for |y| < 2^12
constexpr double LOG10_2_LO = 0x1.9fef311f12b36p-42;
constexpr DoubleDouble LOG10_E = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};
constexpr DoubleDouble ONE_THIRD = {0x1.5555555555555p-2, 0x1.5555555555555p-56};

// a * b exactly: with an FMA where the function is built for one, else Dekker's product.
template <bool Fused>
[[gnu::always_inline]] inline DoubleDouble product(double a, double b) {
    if constexpr (Fused) {
        const double p = a * b;
        return {p, __builtin_fma(a, b, -p)};
    } else {
        return two_product(a, b);
    }
}

}  // namespace

// x = 2^y m with m in [0.5, 2) (below 1 exactly where x is), m = c (1 + r)
// with 1/c = invc from the table, r exact; then
//   log10 x = y log10 2 - log10 invc + log10(e) ln(1 + r),
//   ln(1 + r) = r - r^2/2 + r^3/3 - r^4/4 + r^5 (1/5 - r/6 + ... - r^8/12).
// The terms have one sign, or the table's term is at least as large as the
// rest, so the result is at least a third of the largest of them. With |r| <
// 2^-7: the series left out is below 2^-84 |r|; r^2/2 is exact, r^3/3 and
// r^4/4 are kept to about 2^-100 of themselves, the rest of the series (below
// 2^-30 |r|) to 2^-50 of itself, the table and log10 2 to 2^-106; every sum is
// exact but the last additions of the small parts, below 2^-100. So the error
// is below about 2^-80 of the result; LOG10_ERROR allows 2^-75.
template <bool Fused>
[[gnu::always_inline]] inline bool log10_evaluate(double x, double& hi, double& lo) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int y_adjust = 0;
    if (bits - 0x0010000000000000u >= 0x7fe0000000000000u) {  // not a positive normal double
        if (bits == 0 || bits >= 0x0010000000000000u) return false;
        bits = std::bit_cast<std::uint64_t>(x * 0x1p54);  // subnormal
        y_adjust = -54;
    }
    const auto biased = static_cast<int>(bits >> 52);
    const int below_one = biased < 0x3ff ? 1 : 0;
    const std::uint64_t m_bits =
        (bits & 0x000fffffffffffffu) | (static_cast<std::uint64_t>(0x3ff - below_one) << 52);
    const double m = std::bit_cast<double>(m_bits);
    const auto y = static_cast<double>(biased - 0x3ff + below_one + y_adjust);
    const Log10TableEntry& entry = LOG10_TABLE[(m_bits >> 44) & 0x1ff];

    // m * invc - 1 exactly: invc has at most 9 bits, m's halves 26 and 27, and
    // m_hi * invc - 1 is exact as both lie within a factor 2 of each other.
    const double m_hi = std::bit_cast<double>(m_bits & ~((std::uint64_t{1} << 27) - 1));
    const double r = (m_hi * entry.invc - 1.0) + (m - m_hi) * entry.invc;

    const DoubleDouble square = product<Fused>(r, r);
    const DoubleDouble cube = product<Fused>(square.hi, r);
    const DoubleDouble cube_third = product<Fused>(cube.hi, ONE_THIRD.hi);
    const double cube_third_lo =
        cube_third.lo + cube.hi * ONE_THIRD.lo + (cube.lo + square.lo * r) * ONE_THIRD.hi;
    const DoubleDouble fourth = product<Fused>(square.hi, square.hi);
    const double fourth_lo = fourth.lo + 2.0 * square.hi * square.lo;
    const double tail =
        fourth.hi * r *
        (1.0 / 5 +
         r * (-1.0 / 6 +
              r * (1.0 / 7 +
                   r * (-1.0 / 8 + r * (1.0 / 9 + r * (-1.0 / 10 + r * (1.0 / 11 + r * (-1.0 / 12))))))));

    const DoubleDouble a = fast_two_sum(r, -0.5 * square.hi);
    const DoubleDouble b = fast_two_sum(a.hi, cube_third.hi);
    const DoubleDouble c = fast_two_sum(b.hi, -0.25 * fourth.hi);
    const double ln_lo = (a.lo + b.lo + c.lo) + (-0.5 * square.lo + cube_third_lo - 0.25 * fourth_lo + tail);

    const DoubleDouble scaled = product<Fused>(c.hi, LOG10_E.hi);
    const double scaled_lo = scaled.lo + c.hi * LOG10_E.lo + ln_lo * LOG10_E.hi;

    // Fast sums suffice: y log10 2 is 0 or not below log10 2 in magnitude, with
    // the table's term's exponent at most its; the table's term is 0 or at least
    // 1.9 times |log10(1 + r)| (rounded_math_tables.py checks it), and both have
    // the sign of y where y is not 0.
    const DoubleDouble head = fast_two_sum(y * LOG10_2_HI, entry.neg_log10_hi);
    const DoubleDouble sum = fast_two_sum(head.hi, scaled.hi);
    const double rest = (head.lo + sum.lo) + (scaled_lo + entry.neg_log10_lo + y * LOG10_2_LO);
    const DoubleDouble result = fast_two_sum(sum.hi, rest);
    hi = result.hi;
    lo = result.lo;
    return true;
}

namespace {

constexpr DoubleDouble LN10 = {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};
// ln 2 / 128 in three parts, the first two of 35 bits: k times either is exact for |k| <= 2^18.
constexpr double LN2_128_HI = 0x1.62e42fefc0000p-8;
constexpr double LN2_128_MID = -0x1.c610ca86c0000p-44;
constexpr double LN2_128_LO = -0x1.c4c67fc0d0951p-83;
constexpr double STEPS_PER_UNIT = 0x1.a934f0979a371p+8;  // 128 log2(10)
constexpr double ROUND_TO_INTEGER = 0x1.8p52;

// Where 10^x is a normal double with room, and x is not so small that 10^x
// rounds to 1 (below EXP10_ONE_BELOW).
constexpr double EXP10_FAST_LOW = -290.0;
constexpr double EXP10_FAST_HIGH = 308.25;

}  // namespace

// 10^x = 2^(k/128) e^r with k = round(128 log2(10) x) and r = x ln 10 - k ln2 / 128
// (|r| < 2^-8.4, kept as hi + lo to 2^-95); 2^(k/128) from the table as
// 2^(k >> 7) 2^(j/128), j = k & 127, and e^r - 1 = r + r^2/2 + r^3 (1/6 + ... + r^4/5040),
// the series left out below 2^-83. r^2/2 is kept to 2^-100, r^3/6 (below 2^-28)
// to 2^-51 of itself, the small parts' sums to 2^-95: the error is below about
// 2^-78 of the result;
// EXP10_ERROR allows 2^-75.
template <bool Fused>
[[gnu::always_inline]] inline bool exp10_evaluate(double x, double& hi, double& lo) {
    if (!(x >= EXP10_FAST_LOW && x <= EXP10_FAST_HIGH)) return false;
    const double k_real = (x * STEPS_PER_UNIT + ROUND_TO_INTEGER) - ROUND_TO_INTEGER;
    const auto k = static_cast<std::int64_t>(k_real);

    const DoubleDouble x_ln10 = product<Fused>(x, LN10.hi);
    const DoubleDouble r_head = two_sum(x_ln10.hi, -k_real * LN2_128_HI);
    const DoubleDouble r_mid = two_sum(r_head.hi, -k_real * LN2_128_MID);
    const double r_rest = (r_head.lo + r_mid.lo) + ((x_ln10.lo + x * LN10.lo) - k_real * LN2_128_LO);
    const DoubleDouble r = fast_two_sum(r_mid.hi, r_rest);

    const DoubleDouble square = product<Fused>(r.hi, r.hi);
    const double square_lo = square.lo + 2.0 * r.hi * r.lo;
    const double t = r.hi;
    const double tail =
        square.hi * t * (1.0 / 6 + t * (1.0 / 24 + t * (1.0 / 120 + t * (1.0 / 720 + t * (1.0 / 5040)))));
    const DoubleDouble q = fast_two_sum(r.hi, 0.5 * square.hi);
    const double q_lo = q.lo + (r.lo + 0.5 * square_lo + (tail + 0.5 * square.hi * r.lo));

    const Exp2TableEntry& power = EXP2_TABLE[static_cast<std::size_t>(k & 127)];
    const DoubleDouble scaled = product<Fused>(power.hi, q.hi);
    const double scaled_lo = scaled.lo + (power.hi * q_lo + power.lo + power.lo * q.hi);
    const DoubleDouble head = fast_two_sum(power.hi, scaled.hi);
    const DoubleDouble result = fast_two_sum(head.hi, head.lo + scaled_lo);

    // The power of two in two steps: 2^1024 is no double. Exact, as the result is normal.
    const std::int64_t e = k >> 7;
    const std::int64_t e_half = e / 2;
    const double scale_a = std::bit_cast<double>(static_cast<std::uint64_t>(e_half + 1023) << 52);
    const double scale_b = std::bit_cast<double>(static_cast<std::uint64_t>(e - e_half + 1023) << 52);
    hi = result.hi * scale_a * scale_b;
    lo = result.lo * scale_a * scale_b;
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same evaluations with FMAs where the processor has them: the products'
// errors come out the same, exactly, in fewer operations.
namespace {

[[gnu::target("fma")]] bool log10_fused(double x, double& hi, double& lo) {
    return log10_evaluate<true>(x, hi, lo);
}
[[gnu::target("fma")]] bool exp10_fused(double x, double& hi, double& lo) {
    return exp10_evaluate<true>(x, hi, lo);
}

// Where KORAX_KERNEL=generic asks for the portable paths, Dekker's products.
bool fused_here() {
    static const bool fused = requested_code_path() == CodePath::vector && cpu_has_fma();
    return fused;
}

}  // namespace

bool log10_double_double(double x, double& hi, double& lo) {
    return fused_here() ? log10_fused(x, hi, lo) : log10_evaluate<false>(x, hi, lo);
}
bool exp10_double_double(double x, double& hi, double& lo) {
    return fused_here() ? exp10_fused(x, hi, lo) : exp10_evaluate<false>(x, hi, lo);
}
#else
bool log10_double_double(double x, double& hi, double& lo) { return log10_evaluate<false>(x, hi, lo); }
bool exp10_double_double(double x, double& hi, double& lo) { return exp10_evaluate<false>(x, hi, lo); }
#endif

}  // namespace detail

double rounded_log10(double x) {
    double hi = 0.0, lo = 0.0;
    if (detail::log10_double_double(x, hi, lo)) {
        if (detail::rounds_to_hi(hi, lo, detail::LOG10_ERROR)) return hi;
        return detail::log10_multiprecision(x);
    }
    // As the C library: log10(+-0) = -inf, log10 of anything negative NaN, +inf and NaN themselves.
    if (x == 0.0) return -1.0 / (x * x);
    if (std::bit_cast<std::uint64_t>(x) >> 63 != 0) return (x - x) / (x - x);
    return x + x;
}

double rounded_exp10(double x) {
    // 10^x within 2^-55.8 of 1 (as |x| < 2^-57): 1, whichever side. +-0 too.
    constexpr double ONE_BELOW = 0x1p-57;
    if (x < ONE_BELOW && x > -ONE_BELOW) return 1.0;
    double hi = 0.0, lo = 0.0;
    if (detail::exp10_double_double(x, hi, lo)) {
        if (detail::rounds_to_hi(hi, lo, detail::EXP10_ERROR)) return hi;
        return detail::exp10_multiprecision(x);
    }
    if (x != x) return x + x;
    if (x > 309.0) return x * 0x1p1023;  // +inf, as the C library's overflow gives
    if (x < -330.0) return 0.0;
    return detail::exp10_multiprecision(x);
}

}  // namespace korax
