// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "syntax/decimal_number.h"

namespace korax {
namespace {

using decimal_forms::fast_decimal;
using decimal_forms::fast_whole_number;
using decimal_forms::general_decimal;
using decimal_forms::general_whole_number;

// In the tables below the value beside a status other than OK is only filler: the decimal cases
// skip it, and the whole number cases put 0 in its place.
constexpr auto OK = DecimalStatus::ok;
constexpr auto EMPTY = DecimalStatus::empty;
constexpr auto NOT_A_NUMBER = DecimalStatus::not_a_number;
constexpr auto OUT_OF_RANGE = DecimalStatus::out_of_range;

// Comparing bit patterns tells -0.0 from 0.0, which == takes as equal, so a lost sign on "-0" or
// "-1e-400" fails.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The parser's answer is the general form's, and a fast form that answers agrees bit for bit.
void expect_forms_agree(std::string_view text) {
    // The general form is the yardstick for texts that are no numbers too, so the statuses must
    // match before any value is looked at.
    const DecimalParse general = general_decimal(text);
    const DecimalParse parsed = parse_decimal(text);
    EXPECT_EQ(parsed.status, general.status);
    // On a failing status nothing is asked of the value parse_decimal leaves.
    if (general.status == OK) {
        EXPECT_EQ(bits(parsed.value), bits(general.value));
    }
    // No answer from the fast form means that it leaves the text to the general form, which is no
    // failure here. Once it answers, status and value must both match, whatever the status.
    if (const auto fast = fast_decimal(text)) {
        EXPECT_EQ(fast->status, general.status);
        EXPECT_EQ(bits(fast->value), bits(general.value));
    }
    // Each text is read as a whole number as well, so the decimal cases also try the whole number
    // forms and the other way round. The results are compared entire, including the value kept
    // beside a failing status.
    const WholeNumberParse whole = general_whole_number(text);
    EXPECT_EQ(parse_whole_number(text), whole);
    if (const auto fast = fast_whole_number(text)) {
        EXPECT_EQ(*fast, whole);
    }
}

TEST(DecimalNumber, Syntax) {
    struct Case {
        std::string text;
        DecimalStatus status;
        double value;
    };
    // Too small and too large are treated differently: "1e-400" is OK and becomes a zero that
    // keeps its sign, while "1e400" is out of range. Digits and exponent count together: the
    // leading zeros in the "e330" case bring the number down a long way, yet it still lies above
    // the largest double, about 1.8e308.
    const std::vector<Case> cases = {
        {"64.5", OK, 64.5},
        {"-0.52", OK, -0.52},
        {"+12", OK, 12},
        {".5", OK, 0.5},
        {"5.", OK, 5},
        {"007", OK, 7},
        {"1e3", OK, 1000},
        {"2.5E-1", OK, 0.25},
        {"-5e+1", OK, -50},
        {" \t42 \t", OK, 42},
        {"-0", OK, -0.0},
        {"0.1", OK, 0.1},
        {"0.30000000000000004", OK, 0.30000000000000004},
        {"9007199254740993", OK, 9007199254740992.0},  // the tie rounds to even
        {"123456789012345678901234567890", OK, 1.2345678901234568e29},
        {"1e-400", OK, 0.0},
        {"-1e-400", OK, -0.0},
        {"1.7976931348623157e308", OK, 1.7976931348623157e308},
        {"", EMPTY, 0},
        {" \t ", EMPTY, 0},
        {"1e400", OUT_OF_RANGE, 0},
        {"-1e400", OUT_OF_RANGE, 0},
        {"0.000000000000000000001e330", OUT_OF_RANGE, 0},
        {"1e99999999999999999999999", OUT_OF_RANGE, 0},
        {"1e-99999999999999999999999", OK, 0.0},
        {"\f5", NOT_A_NUMBER, 0},  // only spaces and tabs surround a number
        {"5\v", NOT_A_NUMBER, 0},
        {"5\n", NOT_A_NUMBER, 0},
        {"\r5", NOT_A_NUMBER, 0},
        {"5,5", NOT_A_NUMBER, 0},
        {"1 2", NOT_A_NUMBER, 0},
        {"1.2.3", NOT_A_NUMBER, 0},
        {".", NOT_A_NUMBER, 0},
        {"+", NOT_A_NUMBER, 0},
        {"--1", NOT_A_NUMBER, 0},
        {"+-1", NOT_A_NUMBER, 0},
        {"5e", NOT_A_NUMBER, 0},
        {"5e+", NOT_A_NUMBER, 0},
        {"e5", NOT_A_NUMBER, 0},
        {".e5", NOT_A_NUMBER, 0},
        {"0x10", NOT_A_NUMBER, 0},
        {"nan", NOT_A_NUMBER, 0},
        {"inf", NOT_A_NUMBER, 0},
        {"-infinity", NOT_A_NUMBER, 0},
        {"1_000", NOT_A_NUMBER, 0},
        {"\"5\"", NOT_A_NUMBER, 0},
        {std::string("5\0", 2), NOT_A_NUMBER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        const DecimalParse parsed = parse_decimal(c.text);
        EXPECT_EQ(parsed.status, c.status);
        if (c.status == OK) {
            EXPECT_EQ(bits(parsed.value), bits(c.value)) << parsed.value;
        }
        expect_forms_agree(c.text);
    }
    // decimal_value drops the reason for a failure: empty, out of range and malformed text all
    // give nothing.
    EXPECT_EQ(decimal_value(" 60 "), 60.0);
    EXPECT_EQ(decimal_value(""), std::nullopt);
    EXPECT_EQ(decimal_value("1e400"), std::nullopt);
    EXPECT_EQ(decimal_value("\f60"), std::nullopt);
}

// A fraction is cut toward zero, so "-3.7" gives -3 and "-0.5" gives 0. Going through a double
// would break the large cases, as 9007199254740993 is 2^53 + 1 and would round to its even
// neighbour.
TEST(DecimalNumber, WholeNumbersAreExactInEveryNotation) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    // The negative side reaches one further than the positive: "-9223372036854775808" is OK, the
    // same digits without the sign are out of range.
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::string text;
        DecimalStatus status;
        std::int64_t value;
    };
    // The range is judged after exponent and cut: "922337203685477580799e-2" has too many digits
    // for 64 bits, but is 9223372036854775807.99 and so gives MAX. A zero stays zero under any
    // exponent, as in "0e999999999999".
    const std::vector<Case> cases = {
        {"3.7", OK, 3},
        {"-3.7", OK, -3},
        {"-0.5", OK, 0},
        {".5", OK, 0},
        {"5.", OK, 5},
        {"+12", OK, 12},
        {" \t42\t", OK, 42},
        {"1e3", OK, 1000},
        {"2.5E1", OK, 25},
        {"1e-400", OK, 0},
        {"0e999999999999", OK, 0},
        {"12345e-2", OK, 123},
        {"-12345e-2", OK, -123},
        {"9223372036854775807", OK, MAX},
        {"-9223372036854775808", OK, MIN},
        {"9223372036854775807.99", OK, MAX},
        {"9223372036854775807e0", OK, MAX},
        {"9.223372036854775807e18", OK, MAX},
        {"92233720368547758070e-1", OK, MAX},
        {"922337203685477580799e-2", OK, MAX},
        {"-9.223372036854775808e18", OK, MIN},
        {"0.0000000000000000000009223372036854775807e40", OK, MAX},
        {"9007199254740993", OK, 9007199254740993},  // not a double
        {"9007199254740993e0", OK, 9007199254740993},
        {"1234567890123456789", OK, 1234567890123456789},
        {"0000000000000000000000007", OK, 7},
        {"9223372036854775808", OUT_OF_RANGE, 0},
        {"9223372036854775808e0", OUT_OF_RANGE, 0},
        {"9.223372036854775808e18", OUT_OF_RANGE, 0},
        {"-9223372036854775809", OUT_OF_RANGE, 0},
        {"99999999999999999999.5", OUT_OF_RANGE, 0},
        {"1e19", OUT_OF_RANGE, 0},
        {"1e99999999999999999999", OUT_OF_RANGE, 0},
        {"-1e400", OUT_OF_RANGE, 0},
        {"", EMPTY, 0},
        {"Band", NOT_A_NUMBER, 0},
        {"5e", NOT_A_NUMBER, 0},
        {"\v5", NOT_A_NUMBER, 0},
        {"nan", NOT_A_NUMBER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        // Unlike a decimal, a failed whole number must carry the value 0.
        EXPECT_EQ(parse_whole_number(c.text), (WholeNumberParse{c.status, c.status == OK ? c.value : 0}));
        expect_forms_agree(c.text);
    }
}

TEST(DecimalNumber, FastFormsAgreeWithTheGeneralFormsOnRandomNumbers) {
    // The fixed seed gives the same sequence on each run, so a failing text comes up again.
    std::mt19937_64 random(7);
    const char* const blanks[] = {"", " ", "\t", " \t"};
    for (int i = 0; i < 20000; ++i) {
        // The shift by 0 to 63 bits varies the length, from a single digit up to twenty; without
        // it nearly all numbers would be about as long as 64 bits allow.
        std::string digits = std::to_string(random() >> (random() % 64));
        if (random() % 3 == 0) digits.insert(0, std::string(random() % 4, '0'));
        // The point may land before the first digit or after the last. At least one digit is
        // always there, so the text stays a number.
        if (random() % 4 != 0) digits.insert(random() % (digits.size() + 1), ".");
        // The sign goes in after the zeros and the point, or they could end up in front of it.
        if (random() % 3 == 0) digits.insert(0, random() % 2 ? "-" : "+");
        // Exponents run from -20 to 19.
        if (random() % 8 == 0) digits += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
        const std::string text = blanks[random() % 4] + digits + blanks[random() % 4];
        SCOPED_TRACE("[" + text + "]");
        expect_forms_agree(text);
        // Stops at the first text that disagrees instead of reporting thousands.
        ASSERT_FALSE(HasFailure());
    }
}

// A number of digits and at most one point whose shape is known, as the reader finds
// it in a row: nine readable bytes from its start, whatever follows it.
std::optional<double> known_plain(const std::string& text) {
    // Without a point find() gives npos, which min() turns into the length: "60" has 2 digits
    // before the point and 0 after, "67.89" has 2 and 2.
    const std::size_t point = std::min(text.find('.'), text.size());
    const int int_digits = static_cast<int>(point);
    const int frac_digits = point < text.size() ? static_cast<int>(text.size() - point - 1) : 0;
    // The tail holds digits and a point of its own, so reading past the given counts would change
    // the value. Its 15 bytes keep nine readable even when the text is empty.
    std::string bytes = text + ",9.9\r\n#########";
    decimal_forms::ExactQuotient number;
    if (!decimal_forms::known_plain_decimal(bytes.data(), int_digits, frac_digits, number)) {
        return std::nullopt;
    }
    return decimal_forms::value_of(number);
}

TEST(DecimalNumber, KnownPlainShapes) {
    struct Case {
        std::string text;
        std::optional<double> value;  // nothing: left to the other forms
    };
    // Eight digits are the limit, counted on both sides of the point together: "9999999.9" is
    // taken, "99999999.9" is not. A shape without any digit is refused.
    const std::vector<Case> cases = {
        {"0.523456", 0.523456},
        {"67.89", 67.89},
        {"60", 60},
        {"5.", 5},
        {".5", 0.5},
        {"0", 0},
        {"00000000", 0},
        {"99999999", 99999999},
        {"9999999.9", 9999999.9},
        {"99999999.9", std::nullopt},  // nine digits
        {".12345678", 0.12345678},
        {"1234.5678", 1234.5678},
        {"12345678.", 12345678},
        {"0.1", 0.1},
        {"0.3", 0.3},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        const auto value = known_plain(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (!value) continue;
        EXPECT_EQ(bits(*value), bits(*c.value)) << *value;
    }
}

TEST(DecimalNumber, KnownPlainShapesAgreeWithTheGeneralForm) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // One to eight digits, with or without a point, are all shapes the known form takes, which
        // is why a refusal below is a failure.
        const int digits = 1 + static_cast<int>(random() % 8);
        for (int n = 0; n < digits; ++n) text += static_cast<char>('0' + random() % 10);
        if (random() % 5 != 0) text.insert(random() % (text.size() + 1), ".");
        SCOPED_TRACE("[" + text + "]");
        const auto value = known_plain(text);
        ASSERT_TRUE(value);
        EXPECT_EQ(bits(*value), bits(general_decimal(text).value));
    }
}

TEST(DecimalNumber, TwoValuesAtOnceAreTheValuesOneByOne) {
    // Each pair is a whole number and the power of ten that divides it: {6789, 2} is 67.89. The
    // extremes are 2^53 and 10^22, both exact as doubles, so one division rounds correctly. The
    // order must match that of the expected values.
    const std::vector<decimal_forms::ExactQuotient> numbers = {
        {523456, 6},           {6789, 2}, {1, 1},  {3, 1}, {0, 0}, {99999999, 8},
        {9007199254740992, 0}, {7, 22},   {1, 22},
    };
    const double expected[] = {0.523456, 67.89, 0.1, 0.3, 0.0, 0.99999999, 9007199254740992.0, 7e-22, 1e-22};
    // The SSE2 division (where this build has it) and the portable one.
    const auto values_of = [](CodePath path, decimal_forms::ExactQuotient a, decimal_forms::ExactQuotient b,
                              double& a_value, double& b_value) {
        // The path is a template argument and must be known at compile time, so the loop's
        // run-time value has to be branched on.
        if (path == CodePath::vector) {
            decimal_forms::values_of<CodePath::vector>(a, b, a_value, b_value);
        } else {
            decimal_forms::values_of<CodePath::generic>(a, b, a_value, b_value);
        }
    };
    for (const CodePath path : {CodePath::vector, CodePath::generic}) {
        SCOPED_TRACE(path == CodePath::vector ? "vector" : "generic");
        // Every number meets every other, and itself, in both places, so a result that depends on
        // its partner or its place shows up.
        for (std::size_t a = 0; a < numbers.size(); ++a) {
            for (std::size_t b = 0; b < numbers.size(); ++b) {
                SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
                // No expected value is 1.0, so an output left unwritten fails; starting from 0.0
                // would hide that for {0, 0}.
                double a_value = 1.0, b_value = 1.0;
                values_of(path, numbers[a], numbers[b], a_value, b_value);
                EXPECT_EQ(bits(a_value), bits(expected[a]));
                EXPECT_EQ(bits(b_value), bits(expected[b]));
                // Checking the first place is enough, since each number stands there in turn.
                EXPECT_EQ(bits(a_value), bits(decimal_forms::value_of(numbers[a])));
            }
        }
    }
}

}  // namespace
}  // namespace korax
