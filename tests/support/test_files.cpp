// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <process.h>
#define korax_getpid _getpid
#else
#include <unistd.h>
#define korax_getpid getpid
#endif

namespace korax::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view prefix) {
    std::string name(prefix);
    // Outside a running test there is no test info, and the name is then only the prefix and the
    // process id.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += '-';
        name += info->test_suite_name();
        name += '.';
        name += info->name();
    }
    // Test names of a table may repeat across processes that ctest runs at once.
    name += '-' + std::to_string(korax_getpid());
    path_ = fs::temp_directory_path() / name;
    // A process that ended early may have left a folder under the same id, so it is emptied first.
    // For the same reason, two objects with one prefix in one test would share a folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the process.
    fs::remove_all(path_, ignored);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace korax::test
