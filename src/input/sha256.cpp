// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KORAX_SHA_EXTENSIONS
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace korax {

namespace {

using detail::SHA256_BLOCK_BYTES;

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> ROUND_CONSTANTS = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Widening to 32 bits before the shift keeps a first byte of 0x80 or more out of the sign bit of
// an int. Bytes 61 62 63 80 give 0x61626380 on any host byte order.
std::uint32_t big_endian_word(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

// Runs the compression function over count blocks in turn, each starting from the state the one
// before it left. A count of 0 leaves state as it was.
void portable_blocks(std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count) {
    for (; count != 0; --count, blocks += SHA256_BLOCK_BYTES) {
        std::array<std::uint32_t, 64> w;
        for (std::size_t i = 0; i < 16; ++i) w[i] = big_endian_word(blocks + 4 * i);
        // Stretches the sixteen message words to one per round; w[16], for instance, comes from
        // w[0], w[1], w[9] and w[14]. Unsigned sums wrap modulo 2^32, as the algorithm requires.
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto [a, b, c, d, e, f, g, h] = state;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + ROUND_CONSTANTS[i] + w[i];
            const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            // The shift runs from h down to a so that no variable is overwritten before it has
            // been copied; e and a then take the new values.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + s0 + majority;
        }
        const std::array<std::uint32_t, 8> worked = {a, b, c, d, e, f, g, h};
        // Adding to the state from before the rounds, not replacing it, is part of the algorithm
        // and chains the blocks together.
        for (std::size_t i = 0; i < 8; ++i) state[i] += worked[i];
    }
}

#ifdef KORAX_SHA_EXTENSIONS

// The rounds with the SHA extensions, four rounds of message words at a time:
// the state as the instructions take it (ABEF and CDGH), each block's sixteen
// words in four registers that the schedule then reuses round by round.
[[gnu::target("sha,sse4.1")]] void sha_extension_blocks(std::array<std::uint32_t, 8>& state,
                                                        const unsigned char* blocks, std::size_t count) {
    // Reverses the four bytes inside each 32-bit lane, the vector form of big_endian_word.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    // Register names list the lanes from highest to lowest: loading a, b, c, d from memory puts a
    // in the lowest lane, hence dcba. The shuffles, alignr and blend below regroup the two halves
    // into abef and cdgh.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count != 0; --count, blocks += SHA256_BLOCK_BYTES) {
        const __m128i abef_before = abef, cdgh_before = cdgh;
        __m128i
            words[4];  // NOLINT(cppcoreguidelines-avoid-c-arrays): std::array drops its alignment attribute
        for (std::size_t i = 0; i < 4; ++i)
            words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                        byte_swap);
        for (std::size_t group = 0; group < 16; ++group) {
            __m128i& current = words[group % 4];
            const __m128i rounds = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&ROUND_CONSTANTS[4 * group])));
            // Does two rounds with the low two lanes of rounds. The result is the new ABEF, while
            // the old ABEF becomes the new CDGH, so the two variables swap roles until the second
            // call swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, rounds);
            if (group >= 3 && group < 15) {
                // The words four groups on, from those of the groups before.
                __m128i& next = words[(group + 1) % 4];
                const __m128i& before = words[(group + 3) % 4];
                // Adds the words seven places back: in group 3, for w[16] to w[19], these are w[9]
                // to w[12]. It has to read before here, ahead of the msg1 step below that
                // overwrites that register.
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, before, 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            // The shuffle brings the upper two lanes down, where the instruction looks for the
            // words of the other two rounds.
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(rounds, 0x0E));
            // Starts the words that take over this register three groups later, adding the s0
            // terms to the old words. Group 12 prepares the last ones, for group 15, so later
            // groups skip it.
            if (group >= 1 && group < 13) {
                __m128i& before = words[(group + 3) % 4];
                before = _mm_sha256msg1_epu32(before, current);
            }
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }
    // Undoes the regrouping from the start, so state is back in the order a to h that the portable
    // rounds use too.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#endif

using BlocksFunction = void (*)(std::array<std::uint32_t, 8>&, const unsigned char*, std::size_t);

BlocksFunction blocks_function(CodePath path) {
#ifdef KORAX_SHA_EXTENSIONS
    if (path == CodePath::vector && detail::cpu_has_sha()) return sha_extension_blocks;
#endif
    (void)path;
    return portable_blocks;
}

void blocks(std::array<std::uint32_t, 8>& state, const unsigned char* data, std::size_t count) {
    // Chosen on the first call and kept for the life of the process, so the CPU query and the
    // requested path are not looked up again for later data.
    static const BlocksFunction chosen = blocks_function(requested_code_path());
    chosen(state, data, count);
}

}  // namespace

namespace detail {

void sha256_blocks(std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count,
                   CodePath path) {
    // Chooses anew on each call, unlike blocks, so one process can run both paths.
    blocks_function(path)(state, blocks, count);
}

bool cpu_has_sha() {
#ifdef KORAX_SHA_EXTENSIONS
    // Asked of CPUID itself: not every compiler's __builtin_cpu_supports knows "sha".
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
        // Taken before the second query, which overwrites ecx. Both features are needed, since the
        // function is built for sha and sse4.1 together.
        const bool sse41 = (ecx & bit_SSE4_1) != 0;
        if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
        return sse41 && (ebx & bit_SHA) != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace detail

// Tops up a partial block first, hashes whole blocks straight from the caller's bytes, and keeps
// the rest. Between calls pending_size_ stays below 64. With 60 bytes pending, adding 10 takes 4
// to complete the block and leaves 6 pending.
void Sha256::add(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    size_ += left;
    if (pending_size_ != 0) {
        const std::size_t taken = std::min(left, SHA256_BLOCK_BYTES - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data, taken);
        pending_size_ += taken;
        data += taken;
        left -= taken;
        // Without this return, the code below would set pending_size_ to the 0 bytes left and lose
        // what was just gathered.
        if (pending_size_ < SHA256_BLOCK_BYTES) return;
        blocks(state_, pending_.data(), 1);
        pending_size_ = 0;
    }
    const std::size_t whole = left / SHA256_BLOCK_BYTES;
    if (whole != 0) blocks(state_, data, whole);
    data += whole * SHA256_BLOCK_BYTES;
    left -= whole * SHA256_BLOCK_BYTES;
    if (left != 0) std::memcpy(pending_.data(), data, left);
    pending_size_ = left;
}

std::string Sha256::hex_digest() const {
    // A 1 bit, zeros up to 8 bytes before a block's end, then the length in bits.
    std::array<unsigned char, 2 * SHA256_BLOCK_BYTES> tail = {};
    std::memcpy(tail.data(), pending_.data(), pending_size_);
    tail[pending_size_] = 0x80;
    // The 0x80 byte and the 8-byte length must fit after the pending bytes: 55 pending fill one
    // block exactly, 56 need a second.
    const std::size_t tail_blocks = pending_size_ + 1 + 8 <= SHA256_BLOCK_BYTES ? 1 : 2;
    const std::uint64_t bits = size_ * 8;
    // Writes the length big-endian from the last byte backwards: 3 bytes of input are 24 bits, so
    // the final byte is 0x18.
    for (std::size_t i = 0; i < 8; ++i)
        tail[tail_blocks * SHA256_BLOCK_BYTES - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    // Padding goes into a copy, so state_ and pending_ still describe only the bytes added and
    // hashing can go on.
    std::array<std::uint32_t, 8> state = state_;
    blocks(state, tail.data(), tail_blocks);

    constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    // Takes the highest four bits of a word first, so 0x6a09e667 is written as 6a09e667 whatever
    // the host byte order.
    for (const std::uint32_t word : state)
        for (int shift = 28; shift >= 0; shift -= 4) hex += HEX_DIGITS[(word >> shift) & 0xF];
    return hex;
}

}  // namespace korax
