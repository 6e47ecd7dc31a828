// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of the platform tests: writes each argument on a line of its own to
// standard output, a text to standard error, and exits with the number of
// arguments, so that a test can see what arrived and through which stream.

#include <cstdio>

#include "platform/platform.h"

int main(int argc, char** argv) {
    korax::platform::set_binary_standard_output();
    const auto args = korax::platform::utf8_arguments(argc, argv);
    for (const std::string& a : args) std::printf("%s\n", a.c_str());
    std::fputs("on standard error", stderr);  // no line end: stderr stays in text mode
    return static_cast<int>(args.size());
}
