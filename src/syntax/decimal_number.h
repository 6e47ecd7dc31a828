// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number syntax of measurement files, noise entries and command-line lists:
// optional sign, digits with at most one decimal point and at least one digit,
// optional exponent (e or E, optional sign, digits). Spaces and tabs at both ends
// are ignored, and no other blank. No "nan", "inf", hexadecimal, decimal comma or
// thousands separator.
//
// parse_decimal and parse_whole_number are the only judges of this syntax; each
// tries a fast form for the common short numbers first and gives exactly what its
// general form gives.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/code_path.h"
#include "syntax/line_ends.h"

namespace korax {

enum class DecimalStatus {
    ok,
    empty,         // nothing but spaces and tabs
    not_a_number,  // text outside the syntax
    out_of_range,  // magnitude beyond the range of the result type
};

struct DecimalParse {
    DecimalStatus status = DecimalStatus::empty;
    double value = 0.0;  // meaningful only when status is ok; the correctly rounded double
    friend bool operator==(const DecimalParse&, const DecimalParse&) = default;
};

struct WholeNumberParse {
    DecimalStatus status = DecimalStatus::empty;
    std::int64_t value = 0;  // meaningful only when status is ok
    friend bool operator==(const WholeNumberParse&, const WholeNumberParse&) = default;
};

inline bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text);  // spaces and tabs only

// The two forms inside the parsers, apart, so that tests and the fuzz target can
// hold them against each other. A fast form answers only for the shapes it knows
// (nothing otherwise); the general forms take any text. The fast forms are inline
// for the reader, which calls them for every field of a file.
namespace decimal_forms {

DecimalParse general_decimal(std::string_view text);
WholeNumberParse general_whole_number(std::string_view text);

// Up to 2^53 and up to 22 decimals both the digits and the power of ten are exact
// doubles, so the one correctly rounded division is the correctly rounded value.
inline constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t EXACT_DOUBLE_LIMIT = std::uint64_t{1} << 53;

// A number of the fast forms taken apart, without its sign: digits / 10^decimals.
struct ExactQuotient {
    std::uint64_t digits = 0;     // at most EXACT_DOUBLE_LIMIT
    std::ptrdiff_t decimals = 0;  // at most 22
};

inline double value_of(ExactQuotient q) { return static_cast<double>(q.digits) / POWERS_OF_TEN[q.decimals]; }

// Two values at once, lane by lane the very divisions of value_of: for `vector`
// one instruction where SSE2 has it, for `generic` (and without SSE2) one by one.
template <CodePath path>
inline void values_of(ExactQuotient a, ExactQuotient b, double& a_value, double& b_value) {
#if defined(__SSE2__)
    if constexpr (path == CodePath::vector) {
        const __m128d quotients =
            _mm_div_pd(_mm_set_pd(static_cast<double>(b.digits), static_cast<double>(a.digits)),
                       _mm_set_pd(POWERS_OF_TEN[b.decimals], POWERS_OF_TEN[a.decimals]));
        a_value = _mm_cvtsd_f64(quotients);
        b_value = _mm_cvtsd_f64(_mm_unpackhi_pd(quotients, quotients));
        return;
    }
#endif
    a_value = value_of(a);
    b_value = value_of(b);
}

inline constexpr std::uint64_t TEN_TO_THE[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of the first `count` (1 to 8) of the eight bytes in `bytes`, read from
// memory little-endian, which are digits. The bytes after them may be anything:
// they are shifted out, and a borrow from one of them runs away from the digits.
inline std::uint64_t leading_digits_value(std::uint64_t bytes, int count) {
    constexpr std::uint64_t THREES = 0x3030303030303030;
    std::uint64_t value = (bytes - THREES) << (8 * (8 - count));  // zeros shifted in
    value = value * 10 + (value >> 8);
    return (((value & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((value >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

// Reads digits at `p`, up to `end`; wraps beyond 64 bits, so callers bound the count.
// Eight bytes at a time where eight can be read: a field's digits in one step.
inline const char* read_digits(const char* p, const char* end, std::uint64_t& digits) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            // Non-zero in every byte that is not a digit: high nibble not 3, or low nibble above 9.
            // A carry out of a byte >= 0xFA only touches the bytes after that non-digit.
            constexpr std::uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, THREES = 0x3030303030303030;
            const std::uint64_t not_digit =
                ((bytes & HIGH) ^ THREES) | (((bytes + 0x0606060606060606) & HIGH) ^ THREES);
            const int count = not_digit == 0 ? 8 : std::countr_zero(not_digit) / 8;
            if (count == 0) return p;
            digits = digits * TEN_TO_THE[count] + leading_digits_value(bytes, count);
            p += count;
            if (count < 8) return p;
        }
    }
    for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
        digits = digits * 10 + static_cast<unsigned char>(*p - '0');
    }
    return p;
}

// The fast form for a number whose shape the caller has found already, as the
// reader does for a whole row at once: `int_digits` digits at `p`, then, when
// `frac_digits` is not 0, a point and that many digits (digits with a point and
// none after it have the value of the digits alone). One to eight digits in all;
// the nine bytes from `p` must be readable. False for more digits or none.
inline bool known_plain_decimal(const char* p, int int_digits, int frac_digits, ExactQuotient& number) {
    const int count = int_digits + frac_digits;
    if (count < 1 || count > 8) return false;
    if constexpr (std::endian::native == std::endian::little) {
        // The point taken out: the digits before it from the word at p, those after
        // it from the word one byte further on.
        static constexpr std::uint64_t BEFORE[] = {
            0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~0ULL};
        std::uint64_t here, next;
        std::memcpy(&here, p, 8);
        std::memcpy(&next, p + 1, 8);
        const std::uint64_t before = BEFORE[int_digits];
        number.digits = leading_digits_value((here & before) | (next & ~before), count);
    } else {
        number.digits = 0;
        for (int i = 0; i < count; ++i) {
            number.digits = number.digits * 10 + static_cast<unsigned char>(p[i + (i >= int_digits)] - '0');
        }
    }
    number.decimals = frac_digits;
    return true;
}

// Where a field of a measurement file ends: a comma, a line end or the end of the text.
inline bool is_field_end(const char* p, const char* end) {
    return p == end || *p == ',' || reading::is_line_end(*p);
}

// The shapes the fast forms know, read from `p` with the blanks around them; the
// position after the trailing blanks, or nullptr for any other shape.

// [sign] digits [. digits], at most 19 digits, at most 2^53 as an integer, at most 22 decimals.
inline const char* scan_fast_decimal(const char* p, const char* end, double& value) {
    while (p < end && is_space_or_tab(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t digits = 0;
    const char* start = p;
    p = read_digits(p, end, digits);
    std::ptrdiff_t digit_count = p - start, decimals = 0;
    if (p < end && *p == '.') {
        start = ++p;
        p = read_digits(p, end, digits);
        decimals = p - start;
        digit_count += decimals;
    }
    if (digit_count == 0 || digit_count > 19 || decimals > 22 || digits > EXACT_DOUBLE_LIMIT) return nullptr;
    while (p < end && is_space_or_tab(*p)) ++p;
    const double magnitude = value_of({digits, decimals});
    value = negative ? -magnitude : magnitude;
    return p;
}

// [sign] 1 to 18 digits: cannot overflow int64.
inline const char* scan_fast_whole_number(const char* p, const char* end, std::int64_t& value) {
    while (p < end && is_space_or_tab(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* const first = p;
    std::uint64_t magnitude = 0;
    p = read_digits(p, end, magnitude);
    if (p == first || p - first > 18) return nullptr;
    while (p < end && is_space_or_tab(*p)) ++p;
    const auto whole = static_cast<std::int64_t>(magnitude);
    value = negative ? -whole : whole;
    return p;
}

inline std::optional<DecimalParse> fast_decimal(std::string_view text) {
    double value = 0.0;
    const char* const end = text.data() + text.size();
    if (scan_fast_decimal(text.data(), end, value) != end) return std::nullopt;
    return DecimalParse{DecimalStatus::ok, value};
}

inline std::optional<WholeNumberParse> fast_whole_number(std::string_view text) {
    std::int64_t value = 0;
    const char* const end = text.data() + text.size();
    if (scan_fast_whole_number(text.data(), end, value) != end) return std::nullopt;
    return WholeNumberParse{DecimalStatus::ok, value};
}

inline const char* field_end(const char* p, const char* end) {
    while (!is_field_end(p, end)) ++p;
    return p;
}

}  // namespace decimal_forms

inline DecimalParse parse_decimal(std::string_view text) {
    if (const auto fast = decimal_forms::fast_decimal(text)) return *fast;
    return decimal_forms::general_decimal(text);
}

// The exact value with its fraction dropped towards zero ("3.7" is 3,
// "9.223372036854775807e18" is 2^63 - 1); out of range beyond int64.
inline WholeNumberParse parse_whole_number(std::string_view text) {
    if (const auto fast = decimal_forms::fast_whole_number(text)) return *fast;
    return decimal_forms::general_whole_number(text);
}

// The same for a field of a measurement file that begins at `p` and ends at the
// next comma or line end (or `end`); `p` is left there. The reader's form: the
// common numbers are read in one pass, in place.
inline DecimalParse parse_decimal_field(const char*& p, const char* end) {
    double value = 0.0;
    if (const char* q = decimal_forms::scan_fast_decimal(p, end, value);
        q && decimal_forms::is_field_end(q, end)) {
        p = q;
        return {DecimalStatus::ok, value};
    }
    const char* const begin = p;
    p = decimal_forms::field_end(p, end);
    return decimal_forms::general_decimal(std::string_view(begin, static_cast<std::size_t>(p - begin)));
}

inline WholeNumberParse parse_whole_number_field(const char*& p, const char* end) {
    std::int64_t value = 0;
    if (const char* q = decimal_forms::scan_fast_whole_number(p, end, value);
        q && decimal_forms::is_field_end(q, end)) {
        p = q;
        return {DecimalStatus::ok, value};
    }
    const char* const begin = p;
    p = decimal_forms::field_end(p, end);
    return decimal_forms::general_whole_number(std::string_view(begin, static_cast<std::size_t>(p - begin)));
}

// The number, or nothing for anything that is not one (empty and out of range included).
std::optional<double> decimal_value(std::string_view text);

}  // namespace korax
