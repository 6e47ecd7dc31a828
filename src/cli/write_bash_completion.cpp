// SPDX-License-Identifier: GPL-3.0-or-later
// Writes korax-cli's bash completion to the file named by its one argument; the
// build runs it, and the installation puts the file where bash finds it.

#include <fstream>
#include <iostream>
#include <string>

#include "cli/bash_completion.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_bash_completion FILE\n";
        return 2;
    }
    const std::string script = korax::bash_completion_script();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(script.data(), static_cast<std::streamsize>(script.size()));
    out.close();
    if (!out) {
        std::cerr << "write_bash_completion: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
