// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/message_text.h"

#include <cstddef>

#include "text/utf8_sequence.h"

namespace korax {
namespace {

// The byte comes in unsigned because a negative plain char would shift to a negative index into
// HEX.
void append_escape(std::string& out, unsigned char byte) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xF]};
}

}  // namespace

std::string message_text(std::string_view text) {
    std::string out;
    // Enough when nothing is escaped; each escape turns one byte into four, so the string may
    // still grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8_sequence_length(text, i);
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F.
        const bool control = lead < 0x20 || lead == 0x7F ||
                             (lead == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        // Only one byte is consumed, so the scan resumes at the very next one: E2 82 41 gives
        // \xE2\x82A, keeping the A.
        if (length == 0) {
            append_escape(out, lead);
            ++i;
        } else if (control) {
            // One escape per byte: U+0085 becomes \xC2\x85.
            for (std::size_t k = 0; k < length; ++k)
                append_escape(out, static_cast<unsigned char>(text[i + k]));
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace korax
