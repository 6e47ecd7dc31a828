// libFuzzer target: the number syntax's fast forms, where they answer, give exactly
// what its general forms give, for text and for a field of a measurement file; and
// the decimal and the whole-number parser agree on what is a number at all.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/decimal_number.h"

namespace {

using namespace korax;
using namespace korax::decimal_forms;

bool same(const DecimalParse& a, const DecimalParse& b) {
    return a.status == b.status && (a.status != DecimalStatus::ok || std::bit_cast<std::uint64_t>(a.value) ==
                                                                          std::bit_cast<std::uint64_t>(b.value));
}

bool same(const WholeNumberParse& a, const WholeNumberParse& b) {
    return a.status == b.status && (a.status != DecimalStatus::ok || a.value == b.value);
}

// Not a number or empty for one parser means the same for the other; a range differs.
bool same_syntax(DecimalStatus decimal, DecimalStatus whole) {
    const auto syntax = [](DecimalStatus s) { return s == DecimalStatus::out_of_range ? DecimalStatus::ok : s; };
    return syntax(decimal) == syntax(whole);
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

    // The field forms read up to the first comma or line end.
    const char* const end = text.data() + text.size();
    const char* const field_end = decimal_forms::field_end(text.data(), end);
    const std::string_view field(text.data(), static_cast<std::size_t>(field_end - text.data()));
    const char* p = text.data();
    if (!same(parse_decimal_field(p, end), general_decimal(field)) || p != field_end) __builtin_trap();
    p = text.data();
    if (!same(parse_whole_number_field(p, end), general_whole_number(field)) || p != field_end) __builtin_trap();
    return 0;
}
