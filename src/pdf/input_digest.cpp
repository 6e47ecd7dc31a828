// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/input_digest.h"

namespace korax {

namespace {

// Cuts the digest of all inputs to its first 12 characters, or fewer when it is shorter.
constexpr std::size_t SHORT_DIGEST_DIGITS = 12;

}  // namespace

std::string short_digest(const InputDigest& digest) {
    return digest.all_sha256.substr(0, SHORT_DIGEST_DIGITS);
}

}  // namespace korax
