// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/multiprecision.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korax::detail {

namespace {

using Word = std::uint64_t;
__extension__ using Wide = unsigned __int128;

constexpr std::size_t MAX_FRACTION_WORDS = MAX_PRECISION;

// A non-negative fixed-point number: word[0..n) the fraction, least
// significant first, and word[n] the integer part; the value is the integer of
// words 0..n over 2^(64 n). A unit is 2^(-64 n).
struct Fixed {
    std::size_t n = 0;
    std::array<Word, MAX_FRACTION_WORDS + 1> word{};
};

// Signed values where the sign matters: magnitude and sign.
struct Signed {
    Fixed magnitude;
    bool negative = false;
};

Fixed integer(std::size_t n, Word value) {
    Fixed f;
    f.n = n;
    f.word[n] = value;
    return f;
}

bool is_zero(const Fixed& a) {
    for (std::size_t i = 0; i <= a.n; ++i)
        if (a.word[i] != 0) return false;
    return true;
}

int compare(const Fixed& a, const Fixed& b) {
    for (std::size_t i = a.n + 1; i-- > 0;)
        if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
    return 0;
}

Fixed add(const Fixed& a, const Fixed& b) {
    Fixed sum = a;
    Word carry = 0;
    for (std::size_t i = 0; i <= a.n; ++i) {
        const Wide t = Wide{a.word[i]} + b.word[i] + carry;
        sum.word[i] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return sum;
}

// a - b for a >= b.
Fixed subtract(const Fixed& a, const Fixed& b) {
    Fixed difference = a;
    Word borrow = 0;
    for (std::size_t i = 0; i <= a.n; ++i) {
        const Word d = a.word[i] - b.word[i] - borrow;
        borrow = (a.word[i] < b.word[i] || (a.word[i] == b.word[i] && borrow != 0)) ? 1 : 0;
        difference.word[i] = d;
    }
    return difference;
}

// a + b with signs.
Signed add(const Signed& a, const Signed& b) {
    if (a.negative == b.negative) return {add(a.magnitude, b.magnitude), a.negative};
    if (compare(a.magnitude, b.magnitude) >= 0) return {subtract(a.magnitude, b.magnitude), a.negative};
    return {subtract(b.magnitude, a.magnitude), b.negative};
}

// a * b, cut to n fraction words: less than a unit below the product.
Fixed multiply(const Fixed& a, const Fixed& b) {
    const std::size_t n = a.n;
    std::array<Word, 2 * (MAX_FRACTION_WORDS + 1) + 1> product{};
    for (std::size_t i = 0; i <= n; ++i) {
        Word carry = 0;
        for (std::size_t j = 0; j <= n; ++j) {
            const Wide t = Wide{a.word[i]} * b.word[j] + product[i + j] + carry;
            product[i + j] = static_cast<Word>(t);
            carry = static_cast<Word>(t >> 64);
        }
        product[i + n + 1] = carry;
    }
    Fixed result;
    result.n = n;
    for (std::size_t i = 0; i <= n; ++i) result.word[i] = product[i + n];
    return result;
}

// a * v exactly, for products below 2^64 in the integer part.
Fixed multiply(const Fixed& a, Word v) {
    Fixed result = a;
    Word carry = 0;
    for (std::size_t i = 0; i <= a.n; ++i) {
        const Wide t = Wide{a.word[i]} * v + carry;
        result.word[i] = static_cast<Word>(t);
        carry = static_cast<Word>(t >> 64);
    }
    return result;
}

// a / d, cut: less than a unit below the quotient.
Fixed divide(const Fixed& a, Word d) {
    Fixed quotient = a;
    Wide remainder = 0;
    for (std::size_t i = a.n + 1; i-- > 0;) {
        const Wide current = (remainder << 64) | a.word[i];
        quotient.word[i] = static_cast<Word>(current / d);
        remainder = current % d;
    }
    return quotient;
}

// numerator / denominator for integers, cut: less than a unit below it.
Fixed ratio(std::size_t n, Word numerator, Word denominator) {
    return divide(integer(n, numerator), denominator);
}

// a / 2^bits, cut.
Fixed shift_right(const Fixed& a, unsigned bits) {
    Fixed result;
    result.n = a.n;
    const std::size_t words = bits / 64, rest = bits % 64;
    for (std::size_t i = 0; i <= a.n; ++i) {
        const std::size_t from = i + words;
        if (from > a.n) break;
        Word w = a.word[from] >> rest;
        if (rest != 0 && from + 1 <= a.n) w |= a.word[from + 1] << (64 - rest);
        result.word[i] = w;
    }
    return result;
}

// A double in [0, 2^63) as a fixed-point number, cut to n fraction words.
Fixed from_double(std::size_t n, double v) {
    const auto bits = std::bit_cast<Word>(v);
    const auto biased = static_cast<int>(bits >> 52);
    const Word mantissa = (bits & 0x000fffffffffffffu) | (biased != 0 ? Word{1} << 52 : 0);
    // v = mantissa 2^(biased - 1075); the unit is 2^(-64 n).
    const int shift = (biased == 0 ? 1 : biased) - 1075 + 64 * static_cast<int>(n);
    Fixed f;
    f.n = n;
    if (shift < 0) {
        f.word[0] = static_cast<unsigned>(-shift) < 64 ? mantissa >> -shift : 0;
        return f;
    }
    const std::size_t word = static_cast<std::size_t>(shift) / 64, bit = static_cast<std::size_t>(shift) % 64;
    f.word[word] = mantissa << bit;
    if (bit != 0 && word + 1 <= n) f.word[word + 1] = mantissa >> (64 - bit);
    return f;
}

// atanh(1/q) = sum over j of q^-(2j+1) / (2j+1); less than 2 units per term
// off, and the terms left out below a unit.
Fixed atanh_of_inverse(std::size_t n, Word q) {
    Fixed power = ratio(n, 1, q);
    Fixed sum = power;
    for (Word j = 1;; ++j) {
        power = divide(power, q * q);
        if (is_zero(power)) return sum;
        sum = add(sum, divide(power, 2 * j + 1));
    }
}

// ln 2 = 2 atanh(1/3) and ln 10 = 3 ln 2 + 2 atanh(1/9) (ln 5/4 = 2 atanh(1/9)),
// each within 2^13 units; 1/ln 10 by Newton's steps y (2 - y ln 10) from the
// double, which double the correct bits each time, within 2^12 units.
struct Constants {
    explicit Constants(std::size_t n)
        : ln2(add(atanh_of_inverse(n, 3), atanh_of_inverse(n, 3))),
          ln10(add(multiply(ln2, 3), add(atanh_of_inverse(n, 9), atanh_of_inverse(n, 9)))),
          log10_e(from_double(n, 0x1.bcb7b1526e50ep-2)) {
        const Fixed two = integer(n, 2);
        for (std::size_t bits = 50; bits < 64 * n + 64; bits *= 2)
            log10_e = multiply(log10_e, subtract(two, multiply(ln10, log10_e)));
    }
    Fixed ln2, ln10, log10_e;
};

// Every error bound below, in units, with room: see the comments at each use.
constexpr Word ERROR_UNITS = Word{1} << 30;

// The double nearest to a 2^scale, or nothing where that lies halfway
// between two doubles. Subnormal results keep fewer bits; above the largest
// double it is +inf.
std::optional<double> nearest_double(const Fixed& a, int scale) {
    int top = -1;
    for (std::size_t i = a.n + 1; i-- > 0;) {
        if (a.word[i] != 0) {
            top = static_cast<int>(64 * i) + 63 - std::countl_zero(a.word[i]);
            break;
        }
    }
    if (top < 0) return 0.0;
    const auto bit = [&a](int i) { return (a.word[static_cast<std::size_t>(i) / 64] >> (i % 64)) & 1u; };
    const auto any_below = [&a](int i) {
        for (std::size_t w = 0; w < static_cast<std::size_t>(i) / 64; ++w)
            if (a.word[w] != 0) return true;
        return (i % 64) != 0 && (a.word[static_cast<std::size_t>(i) / 64] & ((Word{1} << (i % 64)) - 1)) != 0;
    };
    int exponent = top + scale - 64 * static_cast<int>(a.n);  // of the leading bit
    if (exponent > 1023) return std::bit_cast<double>(Word{0x7ff} << 52);
    const int kept = exponent >= -1022 ? 53 : exponent + 1075;  // significant bits the double has
    if (kept < 0) return 0.0;                                   // below half the least subnormal
    const int round_at = top - kept;
    Word q = 0;
    for (int i = top; i > round_at; --i) q = (q << 1) | (i >= 0 ? bit(i) : 0);
    if (round_at >= 0 && bit(round_at) != 0) {
        if (!any_below(round_at)) return std::nullopt;
        ++q;
    }
    if (exponent < -1022) return std::bit_cast<double>(q);  // 2^52 is the least normal
    if (q == Word{1} << 53) {
        q >>= 1;
        ++exponent;
        if (exponent > 1023) return std::bit_cast<double>(Word{0x7ff} << 52);
    }
    return std::bit_cast<double>((static_cast<Word>(exponent + 1023) << 52) | (q & 0x000fffffffffffffu));
}

// The double that every value within ERROR_UNITS of a 2^scale rounds to, if
// there is one; at the last precision the double nearest to a 2^scale.
// (No finite precision would do only for a value halfway between two doubles,
// and those are answered before: the last precision is never short.)
std::optional<double> decided(const Fixed& a, int scale, bool last) {
    const Fixed zero = integer(a.n, 0);
    Fixed error = zero;
    error.word[0] = ERROR_UNITS;
    const Fixed low = compare(a, error) > 0 ? subtract(a, error) : zero;
    const std::optional<double> below = nearest_double(low, scale);
    const std::optional<double> above = nearest_double(add(a, error), scale);
    if (below && above && std::bit_cast<Word>(*below) == std::bit_cast<Word>(*above)) return below;
    if (last) return nearest_double(a, scale).value_or(below.value_or(0.0));
    return std::nullopt;
}

}  // namespace

// x = 2^e m with m in [0.75, 1.5); ln m = 2 atanh z, z = (m - 1) / (m + 1),
// |z| <= 0.2, by its series z + z^3/3 + ..., whose terms are each within 2
// units and left out below a unit: within 2^11 units over the at most 300
// terms. e ln 2 is within 2^11 * 2^13 units, so ln x is within 2^24.1 and
// log10 x = ln x / ln 10 (at most 745 times 2^12 units off in 1/ln 10) within
// 2^24.6 units: ERROR_UNITS has room 2^5.
double log10_multiprecision(double x, std::span<const std::size_t> precisions) {
    auto bits = std::bit_cast<Word>(x);
    int e = static_cast<int>(bits >> 52) - 1075;
    Word mantissa = bits & 0x000fffffffffffffu;
    if (e == -1075) {  // subnormal: bring the leading bit to 2^52
        const int shift = std::countl_zero(mantissa) - 11;
        mantissa <<= shift;
        e = -1074 - shift;
    } else {
        mantissa |= Word{1} << 52;
    }
    // x = (mantissa / denominator) 2^e2.
    const bool halve = mantissa >= (Word{3} << 51);
    const Word denominator = halve ? Word{1} << 53 : Word{1} << 52;
    const int e2 = e + (halve ? 53 : 52);
    const bool m_below_one = mantissa < denominator;
    const Word distance = m_below_one ? denominator - mantissa : mantissa - denominator;

    for (std::size_t n : precisions) {
        const Constants constants(n);
        const Fixed z = ratio(n, distance, mantissa + denominator);
        const Fixed z_squared = multiply(z, z);
        Fixed power = z, sum = z;
        for (Word j = 1;; ++j) {
            power = multiply(power, z_squared);
            if (is_zero(power)) break;
            sum = add(sum, divide(power, 2 * j + 1));
        }
        const Signed ln_m = {add(sum, sum), m_below_one};
        const Signed e_ln2 = {multiply(constants.ln2, static_cast<Word>(e2 < 0 ? -e2 : e2)), e2 < 0};
        const Signed ln_x = add(ln_m, e_ln2);
        const Fixed magnitude = multiply(ln_x.magnitude, constants.log10_e);
        if (const std::optional<double> result = decided(magnitude, 0, n == precisions.back()))
            return ln_x.negative ? -*result : *result;
    }
    return 0.0;  // not reached: the last precision decides
}

// 10^x = 2^k e^r with r = x ln 10 - k ln 2 in [0, ln 2): x ln 10 within
// 330 * 2^13 units, k ln 2 within 1100 * 2^13, so r within 2^24.4.
// e^(r/256) by its series (each of the at most 150 terms within 2 units), then
// squared eight times, each doubling the relative error and adding a unit:
// e^r within 256 * (2^16.4 + 2^9) + 2^9 units of itself, below 2^2 times that
// with e^r < 2: 2^26.5 units. ERROR_UNITS has room 2^3.5.
double exp10_multiprecision(double x, std::span<const std::size_t> precisions) {
    // 10^23 = 5^23 2^23 needs 54 bits and lies halfway: ties to even, as 1e23 is read.
    if (x == 23.0) return 1e23;
    const auto bits = std::bit_cast<Word>(x);
    const bool negative = bits >> 63 != 0;
    const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;  // x = mantissa 2^e, e in [-109, -43]
    const Word mantissa = (bits & 0x000fffffffffffffu) | (Word{1} << 52);
    // k = floor(x log2 10) or one off, set right below.
    const double k_guess = x * 3.321928094887362;
    auto k = static_cast<long long>(k_guess);
    if (static_cast<double>(k) > k_guess) --k;

    for (std::size_t n : precisions) {
        const Constants constants(n);
        const Signed x_ln10 = {shift_right(multiply(constants.ln10, mantissa), static_cast<unsigned>(-e)),
                               negative};
        const auto k_ln2 = [&constants](long long steps) {
            return Signed{multiply(constants.ln2, static_cast<Word>(steps < 0 ? -steps : steps)), steps >= 0};
        };
        long long steps = k;
        Signed r = add(x_ln10, k_ln2(steps));  // x ln 10 - k ln 2
        while (r.negative && !is_zero(r.magnitude)) {
            --steps;
            r = add(x_ln10, k_ln2(steps));
        }
        while (compare(r.magnitude, constants.ln2) >= 0) {
            ++steps;
            r = add(x_ln10, k_ln2(steps));
        }
        constexpr unsigned HALVINGS = 8;
        const Fixed s = shift_right(r.magnitude, HALVINGS);
        Fixed term = integer(n, 1), sum = term;
        for (Word j = 1;; ++j) {
            term = divide(multiply(term, s), j);
            if (is_zero(term)) break;
            sum = add(sum, term);
        }
        for (unsigned i = 0; i < HALVINGS; ++i) sum = multiply(sum, sum);
        if (const std::optional<double> result =
                decided(sum, static_cast<int>(steps), n == precisions.back()))
            return *result;
    }
    return 0.0;  // not reached: the last precision decides
}

}  // namespace korax::detail
