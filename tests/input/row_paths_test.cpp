// SPDX-License-Identifier: GPL-3.0-or-later
// The common row, read in one step from the bytes around it, gives exactly what the
// general rules give: for lines on both sides of every edge of that step (the row's
// length, the end of the text, digits, points and blanks), and on random text; the step
// with its SSE2 masks (where built) and with its portable ones.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "input/measurement_rows.h"

namespace korax::reading {
namespace {

// What one stretch gave, in a form that two paths can be compared by.
struct Parsed {
    std::size_t rows = 0;
    std::uint64_t last_line = 0;
    std::string error;  // "line: reason"
    std::vector<std::uint64_t> notes;
    std::string first_empty_field;
    std::vector<std::uint64_t> bits;  // every value of every block, bit for bit
    std::vector<std::uint64_t> first_lines;
    friend bool operator==(const Parsed&, const Parsed&) = default;
};

// `text` as the stretch that begins with line 10 and row `first_row` of a file,
// into blocks sized beforehand (as the chunks of a piece are), or appended (row 0).
Parsed parse(std::string_view text, std::size_t first_row, RowPath path, CodePath code) {
    RowStore store;
    StoreMode mode = StoreMode::append;
    if (first_row != 0) {
        mode = StoreMode::presized;
        const std::size_t blocks = (first_row + text.size() + 1) / BAND_COUNT + 1;
        store.blocks.resize(blocks);
        store.first_lines.resize(blocks);
    }
    const StretchOutcome outcome = parse_rows(text, 10, first_row, store, mode, path, code);
    Parsed p;
    p.rows = outcome.rows;
    p.last_line = outcome.last_line;
    if (outcome.error) p.error = std::to_string(outcome.error->line) + ": " + outcome.error->reason;
    p.notes = {outcome.empty_fields, outcome.first_empty_row, outcome.first_empty_line};
    p.notes.insert(p.notes.end(), outcome.recent_lines.begin(), outcome.recent_lines.end());
    p.first_empty_field = outcome.first_empty_field;
    for (const TestPointBlock& block : store.blocks) {
        for (std::size_t band = 0; band < BAND_COUNT; ++band) {
            p.bits.push_back(std::bit_cast<std::uint64_t>(block.mti_raw[band]));
            p.bits.push_back(std::bit_cast<std::uint64_t>(block.SPL[band]));
        }
    }
    p.first_lines = store.first_lines;
    return p;
}

// The fast path with both implementations of its step and the general path, from
// row 0 and from rows inside a test point; returns the outcome of the reader's own
// path (the fast one with SSE2 where built) from row 0.
Parsed expect_paths_agree(std::string_view text) {
    const Parsed general = parse(text, 0, RowPath::general, CodePath::generic);
    for (const CodePath code : {CodePath::vector, CodePath::generic}) {
        SCOPED_TRACE(code == CodePath::vector ? "vector" : "generic");
        EXPECT_EQ(parse(text, 0, RowPath::fast, code), general);
        for (std::size_t first_row : {3, 13}) {
            SCOPED_TRACE("from row " + std::to_string(first_row));
            EXPECT_EQ(parse(text, first_row, RowPath::fast, code),
                      parse(text, first_row, RowPath::general, CodePath::generic));
        }
    }
    return parse(text, 0, RowPath::fast, CodePath::vector);
}

// Every row reads mti_raw 0.5 and SPL 60.25, however many zeros follow; the rows grow
// a byte at a time over the length the one step looks at, with every line end, with
// and without one after the last row, so that the text ends at every distance from a
// row's start; with and without blanks around the values.
TEST(RowPaths, RowsOfEveryLengthAroundTheStep) {
    for (const char* line_end : {"\r\n", "\n", "\r"}) {
        for (int key_digits = 1; key_digits <= 18; ++key_digits) {
            for (int zeros = 0; zeros <= 12; ++zeros) {
                for (const std::string blank : {"", " "}) {
                    const std::string row =
                        std::string(static_cast<std::size_t>(key_digits), '7') + "," + blank + "0.5" +
                        std::string(static_cast<std::size_t>(zeros / 2), '0') + "," + blank + "60.25" +
                        std::string(static_cast<std::size_t>(zeros - zeros / 2), '0') + blank;
                    for (const bool final_line_end : {true, false}) {
                        std::string text;
                        for (int i = 0; i < 9; ++i) text += row + line_end;
                        if (!final_line_end) text.resize(text.size() - std::string_view(line_end).size());
                        SCOPED_TRACE("[" + row + "], line end " + std::to_string(line_end[0] == '\r') +
                                     std::to_string(std::string_view(line_end).size()) + ", final " +
                                     std::to_string(final_line_end));
                        const Parsed parsed = expect_paths_agree(text);
                        EXPECT_EQ(parsed.rows, 9u);
                        EXPECT_EQ(parsed.last_line, 18u);
                        EXPECT_EQ(parsed.error, "");
                        EXPECT_EQ(parsed.first_lines, (std::vector<std::uint64_t>{10, 17}));
                        ASSERT_EQ(parsed.bits.size(), 2 * 2 * BAND_COUNT);
                        for (std::size_t i = 0; i < 9 * 2; i += 2) {
                            EXPECT_EQ(parsed.bits[i], std::bit_cast<std::uint64_t>(0.5));
                            EXPECT_EQ(parsed.bits[i + 1], std::bit_cast<std::uint64_t>(60.25));
                        }
                        if (HasFailure()) return;
                    }
                }
            }
        }
    }
}

// Lines next to the common shape, each with what it must give.
TEST(RowPaths, LinesNextToTheCommonShape) {
    struct Case {
        std::string line;
        double mti_raw, SPL;
        std::string error;  // for a line that fails
    };
    const double NaN = std::nan("");
    const std::vector<Case> cases = {
        {"1,0.523456,67.89", 0.523456, 67.89, ""},
        {"1,.5,5.", 0.5, 5, ""},
        {"123456789012345678,1,2", 1, 2, ""},
        {"1234567890123456789,1,2", 1, 2, ""},  // 19 digits: still a key
        {"12345678901234567890,1,2", 0, 0, "10: key \"12345678901234567890\" is outside the 64-bit range"},
        {"1.5,1,2", 1, 2, ""},
        {"1,12345678,0.1234567", 12345678, 0.1234567, ""},
        {"1,123456789,0.12345678", 123456789, 0.12345678, ""},  // nine digits
        {"1,0.5,60,", 0.5, 60, ""},
        {"1,0.5,60,,", 0.5, 60, ""},
        {"1,0.5,60,7", 0, 0,
         "10: 4 fields, but KORAX files have three (key, mti_raw, SPL) (commas inside numbers look like "
         "decimal "
         "commas: KORAX reads a decimal point)"},
        {"1,0.5,", 0.5, NaN, ""},
        {"1,,60", NaN, 60, ""},
        {"1,0.5", 0.5, NaN, ""},
        {"1", NaN, NaN, ""},
        {"1,.,60", 0, 0, "10: mti_raw \".\" is not a number"},
        {"1,0.5,6.0.1", 0, 0, "10: SPL \"6.0.1\" is not a number"},
        {"1,0..5,60", 0, 0, "10: mti_raw \"0..5\" is not a number"},
        {",0.5,60", 0, 0, "10: key is empty"},
        {"1,-0.5,+60", -0.5, 60, ""},
        {"1,5e-1,60", 0.5, 60, ""},
        {" 1 ,0.5 , 60\t", 0.5, 60, ""},
        {"1, 0.523456, 67.89", 0.523456, 67.89, ""},
        {"\t1\t,\t.5\t,\t5.\t", 0.5, 5, ""},
        {"1,  ,60", NaN, 60, ""},
        {"1,0.5,   ", 0.5, NaN, ""},
        {"  ,0.5,60", 0, 0, "10: key is empty"},
        {"1 2,0.5,60", 0, 0, "10: key \"1 2\" is not a number"},
        {"1,0 .5,60", 0, 0, "10: mti_raw \"0 .5\" is not a number"},
        {"1,0.5,6 0", 0, 0, "10: SPL \"6 0\" is not a number"},
        {"1,        0.5,        60.25", 0.5, 60.25, ""},  // longer than the one step
        {"1,0.5,60 x", 0, 0, "10: SPL \"60 x\" is not a number"},
        {"1,0.5,60:", 0, 0, "10: SPL \"60:\" is not a number"},  // the bytes next to the digits
        {"1,0/5,60", 0, 0, "10: mti_raw \"0/5\" is not a number"},
        {std::string("1,0.5,60\0", 9), 0, 0, "10: SPL \"60\\x00\" is not a number"},
        {"1,0.5,60\xC3\xA9", 0, 0, "10: SPL \"60\\xC3\\xA9\" is not a number"},
    };
    for (const Case& c : cases) {
        for (const char* after : {"\r\n", "\r\n1,0.25,50\r\n"}) {
            const std::string text = c.line + after;
            SCOPED_TRACE("[" + text + "]");
            const Parsed parsed = expect_paths_agree(text);
            EXPECT_EQ(parsed.error, c.error);
            if (!c.error.empty()) continue;
            ASSERT_GE(parsed.bits.size(), 2u);
            const auto same = [](std::uint64_t bits, double expected) {
                return std::isnan(expected) ? std::isnan(std::bit_cast<double>(bits))
                                            : bits == std::bit_cast<std::uint64_t>(expected);
            };
            EXPECT_TRUE(same(parsed.bits[0], c.mti_raw)) << std::bit_cast<double>(parsed.bits[0]);
            EXPECT_TRUE(same(parsed.bits[1], c.SPL)) << std::bit_cast<double>(parsed.bits[1]);
        }
    }
}

// Pieces of lines, most of them in the common shape or one step from it.
std::string random_text(std::mt19937_64& random) {
    const auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const auto number = [&] {
        std::string text = digits(random() % 10);
        if (random() % 4 != 0) text.insert(random() % (text.size() + 1), ".");
        switch (random() % 40) {
        case 0:
            return "-" + text;
        case 1:
            return text + "e" + digits(1 + random() % 2);
        case 2:
            return " " + text + "\t";
        case 3:
            return text + ".";
        case 4:
            return text + "x";
        case 5:
        case 6:
            return " " + text;
        case 7:
            return text + "  ";
        case 8:
            return text.insert(random() % (text.size() + 1), " ");
        default:
            return text;
        }
    };
    const char* const line_ends[] = {"\r\n", "\r\n", "\n", "\r"};
    std::string text;
    for (int line = 0, lines = static_cast<int>(random() % 40); line < lines; ++line) {
        if (random() % 30 == 0) {
            text += random() % 2 ? "" : " \t";
        } else {
            text += random() % 100 == 0 ? "x" : digits(1 + random() % (random() % 8 == 0 ? 20 : 8));
            const std::size_t fields = random() % 12 == 0 ? random() % 6 : 3;
            for (std::size_t f = 1; f < fields; ++f) text += "," + (random() % 20 == 0 ? "" : number());
        }
        if (line + 1 < lines || random() % 2) text += line_ends[random() % 4];
    }
    return text;
}

TEST(RowPaths, RandomTexts) {
    std::mt19937_64 random(2027);
    for (int i = 0; i < 4000; ++i) {
        const std::string text = random_text(random);
        SCOPED_TRACE("[" + text + "]");
        expect_paths_agree(text);
        ASSERT_FALSE(HasFailure());
    }
}

}  // namespace
}  // namespace korax::reading
