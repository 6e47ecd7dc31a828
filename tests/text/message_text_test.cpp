// SPDX-License-Identifier: GPL-3.0-or-later
// User-given text in a message: control characters and bytes outside UTF-8
// escaped, one escape per byte; everything else, backslashes too, as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/message_text.h"

namespace korax {
namespace {

TEST(MessageText, EscapesControlsAndIllFormedBytesOnly) {
    struct Case {
        std::string text, shown;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"", ""},
        {"hall.csv", "hall.csv"},
        {"mean>=0.50\r", "mean>=0.50\\x0D"},
        {"a\nb", "a\\x0Ab"},
        {"tab\there", "tab\\x09here"},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {"nul\0here"s, "nul\\x00here"},
        {"del\x7f", "del\\x7F"},
        {"\x01\x1f\x20\x7e", "\\x01\\x1F ~"},
        // Non-ASCII text stays: Latin, a sign, CJK, a character outside the BMP.
        {"h\xc3\xa9", "h\xc3\xa9"},
        {"STIr \xe2\x89\xa5 0.5", "STIr \xe2\x89\xa5 0.5"},
        {"\xe6\x9d\xb1\xe4\xba\xac.csv", "\xe6\x9d\xb1\xe4\xba\xac.csv"},
        {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
        {"\xc2\xa0", "\xc2\xa0"},  // no-break space U+00A0, the first after the C1 controls
        // The C1 controls, U+0080..U+009F: U+009B is a terminal's one-byte CSI.
        {"\xc2\x80", "\\xC2\\x80"},
        {"a\xc2\x9b"
         "31m",
         "a\\xC2\\x9B31m"},
        {"\xc2\x9f", "\\xC2\\x9F"},
        // Ill-formed UTF-8, byte by byte: a Latin-1 é, a lone continuation, an
        // overlong slash, a surrogate, beyond U+10FFFF, cut off at the end.
        {"caf\xe9.csv", "caf\\xE9.csv"},
        {"\x80x", "\\x80x"},
        {"\xc0\xaf", "\\xC0\\xAF"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xe2\x89", "\\xE2\\x89"},
        {"\xe2\x89x", "\\xE2\\x89x"},
        {"\xff\xfe", "\\xFF\\xFE"},
        // A backslash stays: Windows paths read as typed.
        {"C:\\new\\hall.csv", "C:\\new\\hall.csv"},
        {"\\\\server\\share\\x.csv", "\\\\server\\share\\x.csv"},
        {"quote \"x\"", "quote \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(message_text(c.text), c.shown);
        // What it shows it shows again unchanged, so text escaped twice is escaped once.
        EXPECT_EQ(message_text(c.shown), c.shown);
    }
}

}  // namespace
}  // namespace korax
