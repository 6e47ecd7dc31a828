// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_run.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

// Runs a program in a forked child whose controlling terminal is a new pseudo-terminal. The parent
// feeds its input from a second thread while it collects the terminal output itself, then reaps
// the child and joins the thread. On Windows the same two functions exist only so that callers
// link.
extern char** environ;

namespace korax::test {
namespace {

// Runs in the child and must not return into the test program. setsid comes first because only a
// session leader can take a controlling terminal; _exit leaves without flushing buffers copied
// from the parent.
[[noreturn]] void child(int terminal, int input, const std::string& program,
                        const std::vector<std::string>& args, const TerminalStreams& streams,
                        const std::vector<std::string>& environment) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    const auto file_or_terminal = [&](const std::filesystem::path& file) {
        return file.empty() ? terminal : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    ::dup2(streams.input_from_terminal ? terminal : input, STDIN_FILENO);
    ::dup2(file_or_terminal(streams.output_file), STDOUT_FILENO);
    ::dup2(file_or_terminal(streams.error_file), STDERR_FILENO);
    // putenv keeps the pointer, so the strings must live until execvp; the parent's environment
    // stays as it was.
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

// One write may take only part: if 4 of 10 bytes go, the next starts at byte 4. A vanished reader
// gives false only while SIGPIPE is ignored, as run_on_terminal arranges.
bool write_all(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                            const TerminalStreams& streams, const std::function<void(int input)>& feed,
                            const std::vector<std::string>& environment) {
    ::signal(SIGPIPE, SIG_IGN);  // a feed into a program that has ended fails instead
    // Raw from the start: keys typed before the program reads them wait unechoed.
    termios mode{};
    ::cfmakeraw(&mode);
    winsize size{.ws_row = 24, .ws_col = 100, .ws_xpixel = 0, .ws_ypixel = 0};
    int keyboard = -1, terminal = -1;
    // Raw mode also leaves output alone: a line feed arrives as written, not as CR LF.
    if (::openpty(&keyboard, &terminal, nullptr, &mode, &size) != 0)
        throw std::runtime_error("openpty failed");
    int pipe_ends[2] = {-1, -1};
    if (!streams.input_from_terminal && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(keyboard);
        // Otherwise the program would hold its own input open and never see its end.
        if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
        child(terminal, pipe_ends[0], program, args, streams, environment);
    }
    ::close(terminal);
    // The parent's copies must go too, or the reads below would not end when the program lets go
    // of the terminal.
    if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
    const int input = streams.input_from_terminal ? keyboard : pipe_ends[1];
    // A feed can block on a full pipe while the program blocks on a full terminal, so reading goes
    // on beside it.
    std::thread feeder([&] {
        feed(input);
        if (!streams.input_from_terminal) ::close(input);
    });

    TerminalRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{.fd = keyboard, .events = POLLIN, .revents = 0};
        // Wakes every 100 ms so that a silent program still meets the deadline.
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(keyboard, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO: every process let go of the terminal
        run.terminal.append(buffer, static_cast<std::size_t>(n));
    }
    if (std::chrono::steady_clock::now() >= deadline) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The thread uses locals by reference and may write to the keyboard, so it ends before that is
    // closed.
    feeder.join();
    ::close(keyboard);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace korax::test
#else
#include <stdexcept>

namespace korax::test {

bool write_all(int, const std::string&) { return false; }

TerminalRun run_on_terminal(const std::string&, const std::vector<std::string>&, const TerminalStreams&,
                            const std::function<void(int input)>&, const std::vector<std::string>&) {
    throw std::runtime_error("no pseudo-terminals on Windows");
}

}  // namespace korax::test
#endif
