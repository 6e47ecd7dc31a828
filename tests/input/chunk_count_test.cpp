// SPDX-License-Identifier: GPL-3.0-or-later
// The parallel reader's first pass: lines and rows of a chunk, for every kind of
// line, wherever in a chunk it stands, with the SSE2 count (where built) and the
// portable one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/chunk_count.h"
#include "input/text_checks.h"

namespace korax::reading {
namespace {

constexpr CodePath PATHS[] = {CodePath::vector, CodePath::generic};

const char* name_of(CodePath path) { return path == CodePath::vector ? "vector" : "generic"; }

struct Shape {
    const char* name;
    std::string text;
    std::uint64_t line_ends;
    std::size_t rows;
    std::size_t invalid_utf8_from_end = 0;  // 0: valid
};

TEST(ChunkCount, CountsLineEndsAndRowsOfEveryShapeAtEveryOffset) {
    const std::vector<Shape> shapes = {
        {"LF", "1,0.5,60\n", 1, 1},
        {"CR LF", "1,0.5,60\r\n", 1, 1},
        {"no final line end", "1,0.5,60", 0, 1},
        {"blank line", "\n", 1, 0},
        {"blank line with blanks", " \t\n", 1, 0},
        {"blank CR LF line", "\r\n", 1, 0},
        {"row after blanks", " \t1,0.5,60\n", 1, 1},
        {"lone CR inside", "1,0.5\r60\n", 2, 2},
        {"lone CR at the end", "1,0.5,60\r", 1, 1},
        {"lone CR then CR LF", "1,0.5,60\r\r\n", 2, 1},
        {"blank line between rows", "1,0.5,60\n\n2,0.5,60\n", 3, 2},
        {"blanks only, no line end", "  ", 0, 0},
        {"empty", "", 0, 0},
        {"UTF-8 beyond ASCII", "1,0.5,6\xC3\xA4\n", 1, 1},
        {"not UTF-8", "1,0.5,\xC3\n", 1, 1, 2},
    };
    // Plain rows in front move each shape across the 16-byte steps of the count.
    const std::string plain_row = "12,0.5,6\r\n";  // odd against 16
    for (const CodePath path : PATHS) {
        SCOPED_TRACE(name_of(path));
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(shape.name);
            for (std::size_t before = 0; before < 20; ++before) {
                SCOPED_TRACE(std::to_string(before) + " rows before");
                std::string text;
                for (std::size_t i = 0; i < before; ++i) text += plain_row;
                text += shape.text;
                const ChunkCount count = detail::count_chunk(text, path);
                EXPECT_EQ(count.line_ends, before + shape.line_ends);
                EXPECT_EQ(count.rows, before + shape.rows);
                const std::size_t from_end = shape.invalid_utf8_from_end;
                EXPECT_EQ(count.first_invalid_utf8,
                          from_end == 0 ? std::string::npos : text.size() - from_end);
            }
        }
    }
}

// Texts of line ends, blanks and row bytes in any order: the SSE2 count finds the
// line ends that line_end_length finds (through count_line_ends), and both counts
// give the same rows.
TEST(ChunkCount, VectorCountAgreesWithTheLineEndRulesOnRandomTexts) {
    std::mt19937_64 random(31);
    // Mostly exported rows with LF or CR LF, so that the SSE2 count takes many.
    const char* const pieces[] = {"1,0.5,60\r\n", "1,0.5,60\n", "\r\n", "\n",      "\r", " ",
                                  "\t",           "7",          ",",    "\xC3\xA4"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 24); n > 0; --n) {
            text += pieces[random() % 4 == 0 ? random() % std::size(pieces) : random() % 2];
        }
        SCOPED_TRACE("[" + text + "]");
        const ChunkCount vector = detail::count_chunk(text, CodePath::vector);
        const ChunkCount generic = detail::count_chunk(text, CodePath::generic);
        EXPECT_EQ(vector.line_ends, count_line_ends(text));
        EXPECT_EQ(generic.line_ends, count_line_ends(text));
        EXPECT_EQ(vector.rows, generic.rows);
        EXPECT_EQ(vector.first_invalid_utf8, std::string::npos);
        EXPECT_EQ(generic.first_invalid_utf8, std::string::npos);
        ASSERT_FALSE(HasFailure());
    }
}

}  // namespace
}  // namespace korax::reading
