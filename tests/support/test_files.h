// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files for tests: a scratch folder per test, and whole files read or written as bytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace korax::test {

// A fresh folder under the system temporary directory, named after the running
// test and the process, removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korax::test
