// SPDX-License-Identifier: GPL-3.0-or-later
#include "syntax/decimal_number.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace korax {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Far beyond any exponent that changes a result, small enough that adding a digit
// count never overflows.
constexpr std::int64_t EXPONENT_CAP = std::int64_t{1} << 50;

// A number of the syntax taken apart.
struct Syntax {
    bool negative = false;
    std::string_view int_digits;   // before the point, perhaps empty
    std::string_view frac_digits;  // after the point, perhaps empty
    std::int64_t exponent = 0;     // capped at +-EXPONENT_CAP
    std::string_view unsigned_text;
};

// `text` is trimmed and not empty.
bool scan(std::string_view text, Syntax& s) {
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') s.negative = text[i++] == '-';
    const std::size_t int_begin = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    s.int_digits = text.substr(int_begin, i - int_begin);
    if (i < text.size() && text[i] == '.') {
        const std::size_t frac_begin = ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
        s.frac_digits = text.substr(frac_begin, i - frac_begin);
    }
    if (s.int_digits.empty() && s.frac_digits.empty()) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
        const std::size_t exp_begin = i;
        for (; i < text.size() && is_digit(text[i]); ++i) {
            if (s.exponent < EXPONENT_CAP) s.exponent = s.exponent * 10 + (text[i] - '0');
        }
        if (i == exp_begin) return false;
        if (s.exponent > EXPONENT_CAP) s.exponent = EXPONENT_CAP;
        if (exp_negative) s.exponent = -s.exponent;
    }
    s.unsigned_text = text.substr(int_begin);
    return i == text.size();
}

// Decimal exponent of the first significant digit; used only to tell an
// overflow from an underflow, which from_chars both report as out of range.
std::int64_t magnitude_exponent(const Syntax& s) {
    for (std::size_t k = 0; k < s.int_digits.size(); ++k) {
        if (s.int_digits[k] != '0')
            return s.exponent + static_cast<std::int64_t>(s.int_digits.size() - k) - 1;
    }
    for (std::size_t k = 0; k < s.frac_digits.size(); ++k) {
        if (s.frac_digits[k] != '0') return s.exponent - static_cast<std::int64_t>(k) - 1;
    }
    return 0;  // zero: from_chars never reports it out of range
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_space_or_tab(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space_or_tab(text.back())) text.remove_suffix(1);
    return text;
}

namespace decimal_forms {

DecimalParse general_decimal(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return {DecimalStatus::empty, 0.0};
    // The syntax is checked by scan: from_chars accepts "nan", "inf" and prefixes
    // such as "5e", and rejects a leading '+'.
    Syntax s;
    if (!scan(text, s)) return {DecimalStatus::not_a_number, 0.0};
    double value = 0.0;
    const char* const end = s.unsigned_text.data() + s.unsigned_text.size();
    const auto [stop, ec] = std::from_chars(s.unsigned_text.data(), end, value);
    if (ec == std::errc::result_out_of_range) {
        if (magnitude_exponent(s) > 0) return {DecimalStatus::out_of_range, 0.0};
        value = 0.0;  // underflow: the nearest double is zero
    } else if (ec != std::errc() || stop != end) {
        return {DecimalStatus::not_a_number, 0.0};
    }
    return {DecimalStatus::ok, s.negative ? -value : value};
}

// Digit by digit from the written digits and the exponent, never through a double,
// so that every int64 survives unrounded in any notation.
WholeNumberParse general_whole_number(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return {DecimalStatus::empty, 0};
    Syntax s;
    if (!scan(text, s)) return {DecimalStatus::not_a_number, 0};

    constexpr std::uint64_t MAX_POSITIVE = static_cast<std::uint64_t>(INT64_MAX);
    const std::uint64_t limit = s.negative ? MAX_POSITIVE + 1 : MAX_POSITIVE;
    const auto written = static_cast<std::int64_t>(s.int_digits.size() + s.frac_digits.size());
    // Digits before the point once the exponent has moved it.
    const std::int64_t whole_digits = static_cast<std::int64_t>(s.int_digits.size()) + s.exponent;
    std::uint64_t magnitude = 0;
    for (std::int64_t i = 0; i < whole_digits; ++i) {
        unsigned digit = 0;
        if (i < written) {
            const auto k = static_cast<std::size_t>(i);
            digit = static_cast<unsigned>(
                (k < s.int_digits.size() ? s.int_digits[k] : s.frac_digits[k - s.int_digits.size()]) - '0');
        } else if (magnitude == 0) {
            break;  // only zeros are left to append to zero
        }
        if (magnitude > (limit - digit) / 10) return {DecimalStatus::out_of_range, 0};
        magnitude = magnitude * 10 + digit;
    }
    std::int64_t value = 0;
    if (!s.negative) {
        value = static_cast<std::int64_t>(magnitude);
    } else {
        value = magnitude == MAX_POSITIVE + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    return {DecimalStatus::ok, value};
}

}  // namespace decimal_forms

std::optional<double> decimal_value(std::string_view text) {
    const DecimalParse parsed = parse_decimal(text);
    if (parsed.status != DecimalStatus::ok) return std::nullopt;
    return parsed.value;
}

}  // namespace korax
