/*
 * Turns text into a double under a stricter syntax than the standard library's, and says why when
 * it cannot. Blanks are trimmed first, then the whole text is checked by hand, and only then does
 * from_chars compute the value. Its single range error is split afterwards: too large is reported,
 * too small becomes zero. The optional-returning variant goes through the same parse and drops the
 * reason.
 */
#include "input/decimal_number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace korax {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Decimal exponent of the first significant digit; used only to tell an
// overflow from an underflow, which from_chars both report as out of range.
long magnitude_exponent(std::string_view mantissa, long exponent) {
    // Leading zeros of the whole part are not counted. "123.4" has three whole digits, giving
    // exponent + 2; "0.05" has none and one zero after the point, giving exponent - 2.
    long int_digits = 0;
    long leading_fraction_zeros = 0;
    bool seen_point = false, seen_significant = false;
    for (char c : mantissa) {
        if (c == '.') {
            seen_point = true;
        } else if (is_digit(c)) {
            if (c != '0') seen_significant = true;
            if (!seen_point) {
                if (seen_significant) ++int_digits;
            } else if (!seen_significant) {
                ++leading_fraction_zeros;
            }
            if (seen_point && seen_significant) break;
        }
    }
    return int_digits > 0 ? exponent + int_digits - 1 : exponent - leading_fraction_zeros - 1;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

DecimalParse parse_decimal(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return {DecimalStatus::empty, 0.0};

    // Validate the syntax ourselves: from_chars accepts "nan", "inf" and
    // prefixes such as "5e", and rejects a leading '+'.
    std::size_t i = 0;
    bool negative = false;
    // The text is not empty here, so its first character can be read. A sign alone is refused
    // below for having no digits.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    const std::size_t mantissa_begin = i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (digits == 0) return {DecimalStatus::not_a_number, 0.0};
    const std::string_view mantissa = text.substr(mantissa_begin, i - mantissa_begin);
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
        std::size_t exp_digits = 0;
        for (; i < text.size() && is_digit(text[i]); ++i) {
            ++exp_digits;
            // Further digits are still consumed but no longer added, so a very long exponent
            // cannot overflow the long.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exp_digits == 0) return {DecimalStatus::not_a_number, 0.0};
        if (exp_negative) exponent = -exponent;
    }
    // Anything left over refuses the whole text, such as the second point of "1.2.3" or a unit
    // after the number.
    if (i != text.size()) return {DecimalStatus::not_a_number, 0.0};

    // The sign is left out because from_chars takes no '+'; it is put back at the end.
    const std::string_view unsigned_text = text.substr(mantissa_begin);
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // "1e400" gives 400 and is out of range; "1e-400" gives -400 and becomes zero.
        if (magnitude_exponent(mantissa, exponent) > 0) return {DecimalStatus::out_of_range, 0.0};
        value = 0.0;  // underflow: the nearest double is zero
    } else if (ec != std::errc() || end != unsigned_text.data() + unsigned_text.size()) {
        return {DecimalStatus::not_a_number, 0.0};
    }
    // Negating last keeps the sign of zero: "-0" and a negative underflow both give -0.0.
    return {DecimalStatus::ok, negative ? -value : value};
}

// Empty, malformed and too large text all give nullopt; a caller that must tell them apart needs
// parse_decimal.
std::optional<double> decimal_value(std::string_view text) {
    const DecimalParse parsed = parse_decimal(text);
    if (parsed.status != DecimalStatus::ok) return std::nullopt;
    return parsed.value;
}

}  // namespace korax
