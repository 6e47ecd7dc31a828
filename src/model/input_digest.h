// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size and SHA-256 of each input file and of all of them in list order, of
// the very bytes the reader parsed, so that a printed report can be matched to
// what it came from: the digest of all inputs is that of `cat FILE...`.

#include <cstdint>
#include <string>
#include <vector>

namespace korax {

struct InputFileDigest {
    std::string path;        // as given, UTF-8
    std::uint64_t size = 0;  // bytes
    std::string sha256;      // 64 lower-case hex digits
};

struct InputDigest {
    std::vector<InputFileDigest> files;  // in list order
    std::string all_sha256;              // over the files' bytes one after the other
};

}  // namespace korax
