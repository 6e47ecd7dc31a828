// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 (FIPS 180-4) fed in pieces of any size, as a file is read: the digest
// is that of all the bytes one after the other, as sha256sum gives it. On x86
// processors with the SHA extensions their instructions do the rounds; the
// portable rounds beside them are always built, and KORAX_KERNEL=generic takes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_path.h"

namespace korax {

class Sha256 {
public:
    void add(std::string_view bytes);
    // The digest of everything added so far, as 64 lower-case hex digits; more may be added after.
    std::string hex_digest() const;
    std::uint64_t size() const { return size_; }  // bytes added

private:
    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> pending_ = {};  // the start of a block not yet complete
    std::size_t pending_size_ = 0;
    std::uint64_t size_ = 0;
};

namespace detail {
inline constexpr std::size_t SHA256_BLOCK_BYTES = 64;
// The rounds over `count` whole blocks as `path` has them: the portable rounds
// for `generic`, the SHA extensions for `vector` where the processor has them.
void sha256_blocks(std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count,
                   CodePath path);
// Whether this processor has the SHA extensions (and SSE4.1); false on other architectures.
bool cpu_has_sha();
}  // namespace detail

}  // namespace korax
