// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of the code path tests: prints the path the analysis takes in a fresh
// process, "generic" or "vector", so that a test can set KORAX_KERNEL for it.

#include <cstdio>

#include "model/analysis_kernel.h"

int main() {
    // No line end: standard output is in text mode on Windows.
    std::fputs(korax::analysis_code_path() == korax::CodePath::generic ? "generic" : "vector", stdout);
    return 0;
}
