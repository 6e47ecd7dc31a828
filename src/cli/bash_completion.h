// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bash completion of korax-cli, written from its option table at build
// time, so that it offers exactly the options that korax-cli reads.

#include <string>

namespace korax {

// A bash script that completes korax-cli's options, the values an option
// offers (its choices, or file names) and *.csv files (and folders) for the
// measurement files, also after "--" and after "--name=".
std::string bash_completion_script();

}  // namespace korax
