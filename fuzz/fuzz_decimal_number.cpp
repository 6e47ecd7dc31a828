// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the number syntax's fast forms, where they answer, give exactly
// what its general forms give, for text, for a field of a measurement file and for
// a number whose shape is known; and the decimal and the whole-number parser agree
// on what is a number at all.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "syntax/decimal_number.h"

namespace {

using namespace korax;
using namespace korax::decimal_forms;

bool same(const DecimalParse& a, const DecimalParse& b) {
    return a.status == b.status &&
           (a.status != DecimalStatus::ok ||
            std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value));
}

bool same(const WholeNumberParse& a, const WholeNumberParse& b) {
    return a.status == b.status && (a.status != DecimalStatus::ok || a.value == b.value);
}

// Not a number or empty for one parser means the same for the other; a range differs.
bool same_syntax(DecimalStatus decimal, DecimalStatus whole) {
    const auto syntax = [](DecimalStatus s) {
        return s == DecimalStatus::out_of_range ? DecimalStatus::ok : s;
    };
    return syntax(decimal) == syntax(whole);
}

// Digits with at most one point, as the reader finds them in a row: the known
// form's value, or nothing for another shape or one it leaves to the others.
bool known_plain_agrees(std::string_view text) {
    int points = 0, int_digits = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return true;
        } else if (points == 0) {
            ++int_digits;
        }
    }
    if (points > 1 || text.size() > 16) return true;
    const int frac_digits = static_cast<int>(text.size()) - int_digits - points;
    char bytes[32];
    std::memset(bytes, ',', sizeof bytes);
    std::memcpy(bytes, text.data(), text.size());
    const int count = int_digits + frac_digits;
    ExactQuotient number;
    if (!known_plain_decimal(bytes, int_digits, frac_digits, number)) return count == 0 || count > 8;
    // Two at once, with SSE2 (where built) and the portable way.
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    values_of<CodePath::vector>(number, number, a, b);
    values_of<CodePath::generic>(number, number, c, d);
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const std::uint64_t one = bits(value_of(number));
    return same(DecimalParse{DecimalStatus::ok, value_of(number)}, general_decimal(text)) && bits(a) == one &&
           bits(b) == one && bits(c) == one && bits(d) == one;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const DecimalParse decimal = general_decimal(text);
    if (const auto fast = fast_decimal(text); fast && !same(*fast, decimal)) __builtin_trap();
    if (!same(parse_decimal(text), decimal)) __builtin_trap();

    const WholeNumberParse whole = general_whole_number(text);
    if (const auto fast = fast_whole_number(text); fast && !same(*fast, whole)) __builtin_trap();
    if (!same(parse_whole_number(text), whole)) __builtin_trap();
    if (!same_syntax(decimal.status, whole.status)) __builtin_trap();
    if (!known_plain_agrees(text)) __builtin_trap();

    // The field forms read up to the first comma or line end.
    const char* const end = text.data() + text.size();
    const char* const field_end = decimal_forms::field_end(text.data(), end);
    const std::string_view field(text.data(), static_cast<std::size_t>(field_end - text.data()));
    const char* p = text.data();
    if (!same(parse_decimal_field(p, end), general_decimal(field)) || p != field_end) __builtin_trap();
    p = text.data();
    if (!same(parse_whole_number_field(p, end), general_whole_number(field)) || p != field_end)
        __builtin_trap();
    return 0;
}
