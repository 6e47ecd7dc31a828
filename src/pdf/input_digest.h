// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SHA-256 of each input file and of all of them in list order, so that a
// printed report can be matched to the exact bytes it came from: the digest of
// all inputs is that of `cat FILE...`.

#include <cstdint>
#include <stdexcept>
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

// A file that could not be read for its digest; what() reads
// "cannot read room.csv for its SHA-256 (No such file or directory)".
class InputDigestError : public std::runtime_error {
public:
    InputDigestError(const std::string& path, const std::string& reason);
};

// Reads every file once. Throws InputDigestError.
InputDigest digest_input_files(const std::vector<std::string>& paths);

// The footer's short form: the first 12 hex digits of the digest of all inputs.
std::string short_digest(const InputDigest& digest);

}  // namespace korax
