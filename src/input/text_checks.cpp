// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/text_checks.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "syntax/line_ends.h"
#include "text/utf8_sequence.h"

namespace korax::reading {

namespace {

#if defined(__SSE2__)
__m128i load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// Past the ASCII bytes from `i` on, 64 at a time; stops short of the last 64 bytes
// and before a 64-byte block with a high bit, which the caller then takes in smaller steps.
std::size_t after_ascii_blocks(const unsigned char* bytes, std::size_t size, std::size_t i, CodePath path) {
#if defined(__SSE2__)
    if (path == CodePath::vector) {
        for (; size - i >= 64; i += 64) {
            const __m128i any = _mm_or_si128(_mm_or_si128(load16(bytes + i), load16(bytes + i + 16)),
                                             _mm_or_si128(load16(bytes + i + 32), load16(bytes + i + 48)));
            if (_mm_movemask_epi8(any) != 0) break;
        }
    }
#endif
    (void)bytes;
    (void)size;
    (void)path;
    return i;
}

// Past the line feeds from `i` on, sixteen bytes at a time; stops short of the last
// sixteen, which the caller counts one by one.
std::size_t after_line_feed_blocks(const unsigned char* bytes, std::size_t size, std::size_t i,
                                   std::size_t& feeds, CodePath path) {
#if defined(__SSE2__)
    if (path == CodePath::vector) {
        const __m128i lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
        while (size - i >= 16) {
            // Up to 255 blocks counted in bytes before a byte count could wrap.
            __m128i counts = zero;
            for (std::size_t blocks = std::min<std::size_t>((size - i) / 16, 255); blocks != 0; --blocks) {
                counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(load16(bytes + i), lf));
                i += 16;
            }
            const __m128i sums = _mm_sad_epu8(counts, zero);
            feeds += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
        }
    }
#endif
    (void)bytes;
    (void)size;
    (void)feeds;
    (void)path;
    return i;
}

// Past the blocks of 64 bytes without a NUL from `i` on; stops short of the last
// 64 bytes and at a block with one. Not every C library's memchr takes many bytes
// at a time (Windows' under wine takes one).
std::size_t after_nul_free_blocks(const unsigned char* bytes, std::size_t size, std::size_t i,
                                  CodePath path) {
#if defined(__SSE2__)
    if (path == CodePath::vector) {
        const __m128i zero = _mm_setzero_si128();
        for (; size - i >= 64; i += 64) {
            const __m128i low = _mm_min_epu8(load16(bytes + i), load16(bytes + i + 16));
            const __m128i high = _mm_min_epu8(load16(bytes + i + 32), load16(bytes + i + 48));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, high), zero)) != 0) break;
        }
    }
#endif
    (void)bytes;
    (void)size;
    (void)path;
    return i;
}

}  // namespace

bool holds_nul(std::string_view text) { return detail::holds_nul(text, requested_code_path()); }

bool detail::holds_nul(std::string_view text, CodePath path) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = after_nul_free_blocks(bytes, size, 0, path);
    // Eight bytes at a time: a byte is 0 where subtracting 1 borrows into its top bit.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0) return true;
    }
    for (; i < size; ++i)
        if (bytes[i] == 0) return true;
    return false;
}

std::size_t first_invalid_utf8(std::string_view text) {
    return detail::first_invalid_utf8(text, requested_code_path());
}

std::size_t count_line_feeds(std::string_view text) {
    return detail::count_line_feeds(text, requested_code_path());
}

std::size_t detail::first_invalid_utf8(std::string_view text, CodePath path) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Measurement files are ASCII: take many bytes at a time while no high bit is set.
        i = after_ascii_blocks(bytes, size, i, path);
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= size) break;
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

std::size_t detail::count_line_feeds(std::string_view text, CodePath path) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t feeds = 0;
    for (std::size_t i = after_line_feed_blocks(bytes, size, 0, feeds, path); i < size; ++i) {
        feeds += bytes[i] == '\n';
    }
    return feeds;
}

std::uint64_t count_line_ends(std::string_view text) {
    std::uint64_t ends = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (const std::size_t length = line_end_length(p, end); length != 0) {
            ++ends;
            p += length;
        } else {
            ++p;
        }
    }
    return ends;
}

std::size_t whole_lines_length(std::string_view text, bool more_follows) {
    if (!more_follows) return text.size();
    if (const std::size_t lf = text.rfind('\n'); lf != std::string_view::npos) return lf + 1;
    // Lone CR line ends only: the last CR is settled when a byte follows it.
    const std::size_t cr = text.rfind('\r', text.empty() ? 0 : text.size() - 2);
    if (cr == std::string_view::npos || cr + 1 >= text.size()) return 0;
    return cr + 1;
}

}  // namespace korax::reading
