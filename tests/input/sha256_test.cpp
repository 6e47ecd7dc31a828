// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/sha256.h"

namespace korax {
namespace {

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

// Digests from FIPS 180-4's examples and sha256sum, over texts that end
// anywhere in a block: where the length still fits after the 1 bit, and where it does not.
TEST(Sha256, DigestsOfKnownTextsFedInPiecesOfAnySize) {
    const struct {
        std::string text;
        const char* sha256;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two blocks of padding
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"x\n", "73cb3858a687a8494ca3323053016282f3dad39d42cf62ca4e79dda2aac7d9ac"},
        {repeated("a", 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {repeated("0123456789abcdef", 3 * 65536 + 1),
         "695f764b9deb6ab303fc90a534d44461dca0fa1b3b3dba912dcd62788471c72d"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                        std::size_t{4099}, std::size_t{1} << 30}) {
            if (piece == 1 && c.text.size() > 100000) continue;
            SCOPED_TRACE(std::to_string(c.text.size()) + " bytes in pieces of " + std::to_string(piece));
            Sha256 hash;
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                hash.add(std::string_view(c.text).substr(at, piece));
            EXPECT_EQ(hash.hex_digest(), c.sha256);
            EXPECT_EQ(hash.size(), c.text.size());
        }
    }
    // The digest so far does not end the hash: more bytes may follow.
    Sha256 hash;
    hash.add("x");
    EXPECT_EQ(hash.hex_digest(), "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881");
    hash.add("\n");
    EXPECT_EQ(hash.hex_digest(), "73cb3858a687a8494ca3323053016282f3dad39d42cf62ca4e79dda2aac7d9ac");
}

// The SHA extensions' rounds against the portable ones, block runs of random bytes.
TEST(Sha256, TheExtensionsRoundsAreThePortableOnes) {
    if (!detail::cpu_has_sha()) GTEST_SKIP() << "this processor has no SHA extensions";
    std::mt19937 random(7);
    for (const std::size_t blocks : {1, 2, 3, 17, 1000}) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        std::vector<unsigned char> bytes(blocks * detail::SHA256_BLOCK_BYTES);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        std::array<std::uint32_t, 8> portable = {}, extensions = {};
        for (std::size_t i = 0; i < 8; ++i)
            portable[i] = extensions[i] = static_cast<std::uint32_t>(random());
        detail::sha256_blocks(portable, bytes.data(), blocks, CodePath::generic);
        detail::sha256_blocks(extensions, bytes.data(), blocks, CodePath::vector);
        EXPECT_EQ(portable, extensions);
    }
}

}  // namespace
}  // namespace korax
