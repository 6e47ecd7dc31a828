// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What ends a line of measurement text: a LF, a CR LF and a lone CR are one line
// end each. The reader, the chunk count and the text checks all ask here; their
// vector paths find the same line ends by masks and are tested against these.

#include <cstddef>

namespace korax::reading {

// Whether `c` begins a line end.
inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Whether the line end at `p` (before `end`) is a CR LF: a CR at the very end of
// a text is a lone one.
inline bool is_cr_lf(const char* p, const char* end) { return *p == '\r' && p + 1 < end && p[1] == '\n'; }

// The length of the line end at `p`: 2 for CR LF, 1 for a LF or a lone CR, 0 at
// any other byte and at `end`.
inline std::size_t line_end_length(const char* p, const char* end) {
    if (p == end || !is_line_end(*p)) return 0;
    return is_cr_lf(p, end) ? 2 : 1;
}

// Past the line end at `p`, which is at a line end or at `end`.
inline const char* after_line_end(const char* p, const char* end) {
    if (p == end) return p;
    return p + (is_cr_lf(p, end) ? 2 : 1);
}

}  // namespace korax::reading
