// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/chunk_count.h"

#include <cstring>

#include "input/text_checks.h"
#include "syntax/decimal_number.h"
#include "syntax/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korax::reading {

namespace {

// Byte by byte: every shape of line.
void count_lines_and_rows(std::string_view text, ChunkCount& count) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        while (p < end && is_space_or_tab(*p)) ++p;
        if (p < end && !is_line_end(*p)) ++count.rows;
        while (p < end && !is_line_end(*p)) ++p;
        if (p == end) break;
        p = after_line_end(p, end);
        ++count.line_ends;
    }
}

#if defined(__SSE2__)

// Sixteen bytes at a time for the text every export is: LF or CR LF line ends and
// no line that begins with a blank. Then every line end is one LF, and every line
// that begins is a row. False when the text has another shape somewhere. Notes
// whether every byte is ASCII, which makes the text valid UTF-8.
bool count_plain_lines(std::string_view text, ChunkCount& count, bool& ascii) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (size == 0 || bytes[size - 1] == '\r') return false;  // a lone CR at the very end
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    std::uint64_t line_feeds = 0;
    // The LFs of recent blocks, counted per byte lane with vector adds: a
    // population count is a library call on the baseline target. Folded into
    // line_feeds before a lane can hold more than 255.
    __m128i lane_line_feeds = _mm_setzero_si128();
    unsigned blocks_counted = 0;
    const auto fold_line_feeds = [&] {
        const __m128i sums = _mm_sad_epu8(lane_line_feeds, _mm_setzero_si128());
        line_feeds += static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
                      static_cast<unsigned>(_mm_extract_epi16(sums, 4));
        lane_line_feeds = _mm_setzero_si128();
        blocks_counted = 0;
    };
    // Bit 0: the byte before this block was a LF, or this is the text's start (a line begins).
    unsigned line_begins = 1;
    unsigned cr_before = 0;  // the byte before this block was a CR
    unsigned high_bits = 0;
    // `valid` masks the bytes of a block that belong to the text; the others are zeros.
    auto block = [&](const unsigned char* at, unsigned valid) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
        const auto lf_bits = static_cast<unsigned>(_mm_movemask_epi8(is_lf)) & valid;
        const auto cr_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))) & valid;
        const auto blank_bits = static_cast<unsigned>(_mm_movemask_epi8(
                                    _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)))) &
                                valid;
        const unsigned begins = ((lf_bits << 1) | line_begins) & valid;
        // A line that begins with a blank, CR or LF may be blank: counted byte by byte.
        if ((begins & (blank_bits | cr_bits | lf_bits)) != 0) return false;
        // A CR not followed by a LF is a line end of its own.
        if ((((cr_bits << 1) | cr_before) & ~lf_bits & valid) != 0) return false;
        high_bits |= static_cast<unsigned>(_mm_movemask_epi8(v)) & valid;
        lane_line_feeds = _mm_sub_epi8(lane_line_feeds, is_lf);  // a LF compares as -1
        if (++blocks_counted == 255) fold_line_feeds();
        line_begins = lf_bits >> 15;
        cr_before = cr_bits >> 15;
        return true;
    };
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        if (!block(bytes + i, 0xFFFF)) return false;
    }
    if (i < size) {
        unsigned char tail[16] = {};
        std::memcpy(tail, bytes + i, size - i);
        if (!block(tail, (1u << (size - i)) - 1)) return false;
    }
    fold_line_feeds();
    ascii = high_bits == 0;
    count.line_ends = line_feeds;
    // A line begins at the start and after every LF but one that ends the text.
    count.rows = line_feeds + (bytes[size - 1] == '\n' ? 0 : 1);
    return true;
}

#endif

}  // namespace

ChunkCount count_chunk(std::string_view text) { return detail::count_chunk(text, requested_code_path()); }

ChunkCount detail::count_chunk(std::string_view text, CodePath path) {
    ChunkCount count;
#if defined(__SSE2__)
    if (path == CodePath::vector) {
        bool ascii = false;
        if (count_plain_lines(text, count, ascii)) {
            if (!ascii) count.first_invalid_utf8 = detail::first_invalid_utf8(text, path);
            return count;
        }
        count = ChunkCount{};
    }
#endif
    count.first_invalid_utf8 = detail::first_invalid_utf8(text, path);
    count_lines_and_rows(text, count);
    return count;
}

}  // namespace korax::reading
