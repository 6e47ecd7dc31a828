// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte-level facts about measurement text: UTF-8 validity, line ends, blanks.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/code_path.h"

namespace korax::reading {

// Offset of the first byte of the first ill-formed sequence, or npos. Overlong
// forms, surrogates, code points above U+10FFFF and cut-off sequences are ill-formed.
std::size_t first_invalid_utf8(std::string_view text);

// Line feeds in `text`.
std::size_t count_line_feeds(std::string_view text);

// Whether a NUL byte is anywhere in `text`.
bool holds_nul(std::string_view text);

// Line ends in `text`: LF, CR LF and a lone CR are one each.
std::uint64_t count_line_ends(std::string_view text);

// How much of `text` can be parsed before more of the file is known: up to and
// including the last line end whose kind is settled (a CR at the very end may be
// the first half of a CR LF). 0 when there is none; everything when nothing follows.
std::size_t whole_lines_length(std::string_view text, bool more_follows);

// first_invalid_utf8, count_line_feeds and holds_nul take many bytes at a time with SSE2
// where this build targets it, and a portable way everywhere; requested_code_path
// chooses. Both are here for tests, which hold each against the same expectations.
// `vector` in a build without SSE2 is the portable way.
namespace detail {
std::size_t first_invalid_utf8(std::string_view text, CodePath path);
std::size_t count_line_feeds(std::string_view text, CodePath path);
bool holds_nul(std::string_view text, CodePath path);
}  // namespace detail

}  // namespace korax::reading
