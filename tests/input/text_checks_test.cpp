// SPDX-License-Identifier: GPL-3.0-or-later
// The byte-level rules of measurement text: what ends a line, where the first
// ill-formed UTF-8 is and how many line feeds there are, with the SSE2 ways (where
// built) and the portable ones, wherever in their blocks the bytes stand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/text_checks.h"
#include "syntax/line_ends.h"

namespace korax::reading {
namespace {

constexpr CodePath PATHS[] = {CodePath::vector, CodePath::generic};

const char* name_of(CodePath path) { return path == CodePath::vector ? "vector" : "generic"; }

TEST(TextChecks, LineEnds) {
    struct Case {
        std::string text;  // the line end to look at is at its start
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"\n", 1},   {"\r\n", 2}, {"\r", 1},  {"\r\r\n", 1}, {"\n\r", 1}, {"\n\n", 1},
        {"\r5", 1},  {"", 0},     {"5\n", 0}, {" \n", 0},    {",", 0},    {std::string("\0", 1), 0},
        {"\x0B", 0},  // a vertical tab ends no line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        const char* const end = c.text.data() + c.text.size();
        EXPECT_EQ(line_end_length(c.text.data(), end), c.length);
        EXPECT_EQ(is_line_end(c.text.empty() ? 'x' : c.text[0]), c.length != 0);
        if (c.length != 0) {
            EXPECT_EQ(after_line_end(c.text.data(), end), c.text.data() + c.length);
        }
    }
    const std::string lone_cr_at_the_end = "\r";
    EXPECT_EQ(after_line_end(lone_cr_at_the_end.data() + 1, lone_cr_at_the_end.data() + 1),
              lone_cr_at_the_end.data() + 1);
}

TEST(TextChecks, CountsLineEnds) {
    struct Case {
        std::string text;
        std::uint64_t line_ends;
    };
    const std::vector<Case> cases = {
        {"", 0},       {"1,2,3", 0},  {"1\n2\n", 2},     {"1\r\n2\r\n", 2}, {"1\r2\r", 2},
        {"\r\r\n", 2}, {"\n\r", 2},   {"\r\n\r\n\n", 3}, {"\r", 1},         {"a\rb\nc\r\nd", 3},
        {"\n\n\n", 3}, {"\r\r\r", 3}, {"\r\n\r", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        EXPECT_EQ(count_line_ends(c.text), c.line_ends);
    }
}

TEST(TextChecks, WholeLinesLength) {
    struct Case {
        std::string text;
        bool more_follows;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"1\n2\n3", true, 4}, {"1\n2\n3", false, 5}, {"1\r\n2\r", true, 3},  // the CR may be half a CR LF
        {"1\r2\r3", true, 4}, {"1\r2\r", true, 2},   {"1,2,3", true, 0},    {"\r", true, 0},
        {"", true, 0},        {"", false, 0},        {"1\r\r", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "], more follows " + std::to_string(c.more_follows));
        EXPECT_EQ(whole_lines_length(c.text, c.more_follows), c.length);
    }
}

// Each sequence after ASCII of every length across the 64-byte and 8-byte steps.
TEST(TextChecks, FirstInvalidUtf8AtEveryOffset) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t invalid_at;  // in `bytes`; npos: valid
    };
    const std::size_t VALID = std::string::npos;
    const std::vector<Case> cases = {
        {"ASCII", "1,0.5,60\r\n", VALID},
        {"two bytes", "\xC3\xA4", VALID},
        {"three bytes", "\xE2\x82\xAC", VALID},
        {"four bytes", "\xF0\x9F\x98\x80", VALID},
        {"highest code point", "\xF4\x8F\xBF\xBF", VALID},
        {"continuation without lead", "a\x80", 1},
        {"overlong two bytes", "\xC0\xAF", 0},
        {"overlong three bytes", "\xE0\x9F\xBF", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"F5", "\xF5\x80\x80\x80", 0},
        {"cut off at the end", "\xE2\x82", 0},
        {"lead followed by ASCII", "\xC3(", 0},
        {"valid then invalid", "\xC3\xA4\xFF", 2},
    };
    for (const CodePath path : PATHS) {
        SCOPED_TRACE(name_of(path));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (std::size_t before = 0; before < 140; ++before) {
                for (const std::size_t after : {0, 1, 70}) {
                    const std::string text = std::string(before, 'x') + c.bytes + std::string(after, 'y');
                    SCOPED_TRACE(std::to_string(before) + " bytes before, " + std::to_string(after) +
                                 " after");
                    EXPECT_EQ(detail::first_invalid_utf8(text, path),
                              c.invalid_at == VALID ? VALID : before + c.invalid_at);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

// Line feeds among other bytes, over the 16-byte steps and the 255 steps after
// which the SSE2 count adds up its byte counters.
TEST(TextChecks, CountsLineFeedsOfEveryLength) {
    for (const CodePath path : PATHS) {
        SCOPED_TRACE(name_of(path));
        for (const std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 4079, 4080, 4081, 4096, 8161, 20000}) {
            SCOPED_TRACE(std::to_string(size) + " bytes");
            // A LF at every third byte, a CR (no line feed) at the others' every fifth.
            std::string text(size, 'x');
            std::size_t feeds = 0;
            for (std::size_t i = 0; i < size; ++i) {
                if (i % 3 == 0) {
                    text[i] = '\n';
                    ++feeds;
                } else if (i % 5 == 0) {
                    text[i] = '\r';
                }
            }
            EXPECT_EQ(detail::count_line_feeds(text, path), feeds);
            EXPECT_EQ(detail::count_line_feeds(std::string(size, '\n'), path), size);
        }
    }
}

// A NUL at every place of texts over the 64-byte blocks, the 8-byte words and
// the bytes left over, and none: the SWAR test must not take a 0x80 or 0x01 byte
// for one.
TEST(TextChecks, FindsANulAnywhere) {
    for (const CodePath path : PATHS) {
        SCOPED_TRACE(name_of(path));
        for (const std::size_t size : {0, 1, 7, 8, 9, 63, 64, 65, 130, 200}) {
            SCOPED_TRACE(std::to_string(size) + " bytes");
            std::string text(size, '\x80');
            for (std::size_t i = 0; i < size; ++i) text[i] = "\x80\x01\xff,\n"[i % 5];
            EXPECT_FALSE(detail::holds_nul(text, path));
            for (std::size_t at = 0; at < size; ++at) {
                std::string with_nul = text;
                with_nul[at] = '\0';
                EXPECT_TRUE(detail::holds_nul(with_nul, path)) << "NUL at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace korax::reading
