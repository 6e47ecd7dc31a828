// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program with a pseudo-terminal for some of its standard streams, as a
// user at a terminal would, and keeps every byte it writes there. POSIX only:
// the tests that use it skip on Windows.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korax::test {

struct TerminalStreams {
    // Standard input: the terminal, or a pipe when false.
    bool input_from_terminal = true;
    // Standard output and error: these files, or the terminal when empty.
    std::filesystem::path output_file = {};
    std::filesystem::path error_file = {};
};

struct TerminalRun {
    int status = -1;       // the exit status; -1 when it ended by a signal or did not start
    std::string terminal;  // what the program wrote to the terminal
};

// Runs `program` with `args` and with `environment` (NAME=VALUE) added to this
// process's. `feed` runs on a thread of its own and writes to the descriptor
// of standard input: the terminal's keyboard side, or the pipe, which is closed
// when `feed` returns. A program that runs longer than 60 s is killed.
TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                            const TerminalStreams& streams, const std::function<void(int input)>& feed,
                            const std::vector<std::string>& environment = {});

// Writes all of `bytes` to `fd`; false when the reader went away.
bool write_all(int fd, const std::string& bytes);

}  // namespace korax::test
