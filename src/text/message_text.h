// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// User-given text (a rule, an option's value, a file name) inside a message.

#include <string>
#include <string_view>

namespace korax {

// `text` as a message on standard error or in a dialog shows it: on one line,
// with nothing a terminal acts on. Every control character (U+0000..U+001F,
// DEL, U+0080..U+009F) and every byte outside well-formed UTF-8 becomes \xHH,
// one escape per byte ("a\nb" shows as a\x0Ab, ESC as \x1B, a lone 0xE9 as
// \xE9). Everything else stays as written, non-ASCII letters and signs (é, ≥,
// 東) and backslashes too: a Windows path reads as typed (C:\new\hall.csv),
// and only a backslash followed by x and two hex digits looks like an escape.
// The escapes are for reading; a message is not meant to be read back.
// Idempotent: what it returns, it returns unchanged.
std::string message_text(std::string_view text);

}  // namespace korax
