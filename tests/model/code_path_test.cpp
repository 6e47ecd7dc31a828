// SPDX-License-Identifier: GPL-3.0-or-later
// KORAX_KERNEL as a fresh process reads it: the path analyze_with_terms takes
// there, as code_path_probe prints it.
#include <gtest/gtest.h>

#include "test_files.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/analysis_kernel.h"
#include "platform/platform.h"

namespace korax {
namespace {

// Whether the vector path can run here at all, asked of the compiler, not of the code under test.
bool avx2_here() {
#ifdef KORAX_AVX2_KERNEL
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Sets or (nullopt) removes KORAX_KERNEL in this process, whose children inherit it.
void set_kernel_variable(const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s("KORAX_KERNEL", value ? value->c_str() : "");  // "" removes it there
#else
    if (value) {
        setenv("KORAX_KERNEL", value->c_str(), 1);
    } else {
        unsetenv("KORAX_KERNEL");
    }
#endif
}

class CodePathProcess : public ::testing::Test {
protected:
    ~CodePathProcess() override { set_kernel_variable(saved_); }

    std::string path_taken_with(const std::optional<std::string>& value) {
        set_kernel_variable(value);
        EXPECT_EQ(platform::run_process(CODE_PATH_PROBE_PATH, {}, dir / "out", dir / "err"), 0);
        return test::read_file(dir / "out");
    }

    static std::optional<std::string> kernel_variable() {
        const char* value = std::getenv("KORAX_KERNEL");
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    const std::optional<std::string> saved_ = kernel_variable();
    test::ScratchDir dir{"korax-code-path"};
};

TEST_F(CodePathProcess, OnlyGenericChoosesThePortablePath) {
    const std::string fast = avx2_here() ? "vector" : "generic";
    struct Case {
        std::optional<std::string> value;
        std::string path;
    };
    const std::vector<Case> cases = {
        {std::nullopt, fast}, {"generic", "generic"}, {"vector", fast},
        {"", fast},           {"GENERIC", fast},      {"generic ", fast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(not set)"));
        EXPECT_EQ(path_taken_with(c.value), c.path);
    }
}

}  // namespace
}  // namespace korax
