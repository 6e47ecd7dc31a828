#pragma once
// The number syntax of measurement files, noise entries and command-line lists:
// optional sign, digits with at most one decimal point and at least one digit,
// optional exponent (e or E, optional sign, digits). White space at both ends is
// ignored. No "nan", "inf", hexadecimal, decimal comma or thousands separator.

#include <optional>
#include <string_view>

namespace korax {

enum class DecimalStatus {
    ok,
    empty,         // nothing but white space
    not_a_number,  // text outside the syntax
    out_of_range,  // magnitude beyond the range of a double
};

struct DecimalParse {
    DecimalStatus status = DecimalStatus::empty;
    double value = 0.0;  // meaningful only when status is ok
};

DecimalParse parse_decimal(std::string_view text);

// The number, or nothing for anything that is not one (empty and out of range included).
std::optional<double> decimal_value(std::string_view text);

std::string_view trim_blanks(std::string_view text);

}  // namespace korax
