// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first pass of the parallel reader over one chunk of text: enough to know
// where each chunk's lines and rows begin in the file before any chunk is parsed.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/code_path.h"

namespace korax::reading {

struct ChunkCount {
    std::size_t first_invalid_utf8 = std::string_view::npos;
    std::uint64_t line_ends = 0;  // LF, CR LF and a lone CR one each
    std::size_t rows = 0;         // lines with anything but spaces and tabs
};

// `text` begins at the start of a line and does not end between a CR and its LF.
ChunkCount count_chunk(std::string_view text);

namespace detail {
// count_chunk as `path` has it: byte by byte for `generic`; for `vector`, sixteen
// bytes at a time with SSE2 for the text every export is (LF or CR LF line ends,
// no line that begins with a blank), byte by byte for any other text and in a
// build without SSE2. requested_code_path chooses for count_chunk.
ChunkCount count_chunk(std::string_view text, CodePath path);
}  // namespace detail

}  // namespace korax::reading
