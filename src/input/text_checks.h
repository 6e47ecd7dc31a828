// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte-level facts about measurement text: UTF-8 validity, line ends, blanks.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korax::reading {

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Offset of the first byte of the first ill-formed sequence, or npos. Overlong
// forms, surrogates, code points above U+10FFFF and cut-off sequences are ill-formed.
std::size_t first_invalid_utf8(std::string_view text);

// Line feeds in `text`.
std::size_t count_line_feeds(std::string_view text);

// Line ends in `text`: LF, CR LF and a lone CR are one each.
std::uint64_t count_line_ends(std::string_view text);

// How much of `text` can be parsed before more of the file is known: up to and
// including the last line end whose kind is settled (a CR at the very end may be
// the first half of a CR LF). 0 when there is none; everything when nothing follows.
std::size_t whole_lines_length(std::string_view text, bool more_follows);

}  // namespace korax::reading
