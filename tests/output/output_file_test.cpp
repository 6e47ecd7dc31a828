// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#ifdef __linux__
#include <sys/eventfd.h>
#endif
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "output/output_file.h"
#include "test_files.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class OutputFile : public ::testing::Test {
protected:
    // Some systems (Windows without the right, wine) cannot make links; such checks are skipped.
    bool make_link(const fs::path& target, const fs::path& link) {
        std::error_code error;
        fs::create_symlink(target, link, error);
        return !error;
    }
    test::ScratchDir scratch{"korax-output"};
    fs::path dir = scratch.path();
    fs::path plant(const fs::path& name, const std::string& text) {
        test::write_file(dir / name, text);
        return dir / name;
    }
};

TEST_F(OutputFile, ReplacesTheFileWholeAndLeavesNothingElse) {
    const fs::path report = plant("report.txt", "the previous report, longer than the new one\n");
#ifndef _WIN32
    fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif

    write_file_replacing(report.string(), "new\n");
    EXPECT_EQ(test::read_file(report), "new\n");
#ifndef _WIN32  // the mode bits are kept
    EXPECT_EQ(fs::status(report).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(names_in(dir), std::set<std::string>{"report.txt"});

    write_file_replacing((dir / "fresh.txt").string(), std::string("a\0b", 3));
    EXPECT_EQ(test::read_file(dir / "fresh.txt"), std::string("a\0b", 3));
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"report.txt", "fresh.txt"}));
}

// Each failure names the path as given, keeps what was there and leaves no temporary file.
TEST_F(OutputFile, FailuresKeepTheOldFileAndRemoveTheTemporaryOne) {
    struct Case {
        const char* name;
        std::function<std::string()> setup;  // returns the path to write
        const char* reason;
    };
    const std::string old_text = "1,0.5,60\n";
    const std::vector<Case> cases = {
        {"missing folder", [&] { return (dir / "none" / "report.txt").string(); },
         "No such file or directory"},
        {"folder is a file", [&] { return (plant("measurement.csv", old_text) / "report.txt").string(); },
#ifdef _WIN32
         "No such file or directory"},  // Windows says ERROR_PATH_NOT_FOUND
#else
         "Not a directory"},
#endif
        {"target is a folder",
         [&] {
             fs::create_directory(dir / "report.txt");
             return (dir / "report.txt").string();
         },
         "Is a directory"},
        {"empty folder named with a slash",
         [&] {
             fs::create_directory(dir / "out");
             return (dir / "out").string() + "/";
         },
         "Is a directory"},
        {"folder with a file, named with a slash",
         [&] {
             fs::create_directory(dir / "out");
             plant("out/report.txt", old_text);
             return (dir / "out").string() + "/";
         },
         "Is a directory"},
        {"nothing there, named with a slash", [&] { return (dir / "out").string() + "/"; }, "Is a directory"},
#ifndef _WIN32
        {"file named with a slash", [&] { return plant("report.txt", old_text).string() + "/"; },
         "Not a directory"},
#endif
    };
    const fs::path top = dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir = top / c.name;
        fs::create_directory(dir);
        const std::string path = c.setup();
        const std::set<std::string> before = names_in(dir);
        try {
            write_file_replacing(path, "report\n");
            ADD_FAILURE() << "no error";
        } catch (const OutputFileError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(std::string(e.what()), "cannot write " + path + " (" + c.reason + ")");
        }
        EXPECT_EQ(names_in(dir), before);
        if (fs::is_directory(dir / "out")) {
            EXPECT_EQ(names_in(dir / "out").size(), fs::exists(dir / "out" / "report.txt") ? 1u : 0u);
        }
    }
}

// A write that fails half way (here at a file size limit, as a full disk would)
// must not touch the old file.
TEST_F(OutputFile, WriteFailingHalfWayKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file size limit";
#else
    const fs::path report = plant("report.txt", "old report\n");
    const std::string big(64 * 1024, 'x');
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    try {
        write_file_replacing(report.string(), big);
    } catch (const OutputFileError& e) {
        reason = e.reason();
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(test::read_file(report), "old report\n");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"report.txt"});
#endif
}

TEST_F(OutputFile, FilesThisProcessMayNotWriteAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: mode bits";
#else
    if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
    const fs::path read_only = plant("read_only.txt", "keep\n");
    fs::permissions(read_only, fs::perms::owner_read);
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    for (const fs::path& path : {read_only, dir / "locked" / "report.txt"}) {
        SCOPED_TRACE(path.string());
        try {
            write_file_replacing(path.string(), "report\n");
            ADD_FAILURE() << "no error";
        } catch (const OutputFileError& e) {
            EXPECT_EQ(e.reason(), "Permission denied");
        }
    }
    EXPECT_EQ(test::read_file(read_only), "keep\n");
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
#endif
}

// Devices and pipes are written into, never replaced by a regular file.
TEST_F(OutputFile, DevicesAndPipesAreWrittenDirectly) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: /dev/full and a FIFO";
#else
    try {
        write_file_replacing("/dev/full", "report\n");
        ADD_FAILURE() << "no error";
    } catch (const OutputFileError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write /dev/full (No space left on device)");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    write_file_replacing("/dev/null", "report\n");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = test::read_file(fifo); });
    write_file_replacing(fifo.string(), "through the pipe\n");
    reader.join();
    EXPECT_EQ(received, "through the pipe\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
#endif
}

#ifndef _WIN32
// The first block device in /dev, if any: a disk, which no output may touch.
fs::path some_block_device() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev", error))
        if (fs::is_block_file(fs::symlink_status(entry.path(), error))) return entry.path();
    return {};
}

std::string text_in_pipe(int fd) {
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    return text;
}
#endif

// Only a regular file, or a name where nothing is yet, is replaced. Through a
// link too (also one of /proc/self/fd, which may name a closed descriptor, a
// pipe or a socket), anything else is written in place or refused, and stays
// what it was: nothing is made beside it.
TEST_F(OutputFile, WhatIsNotARegularFileIsWrittenInPlaceOrRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: sockets, /proc/self/fd and block devices";
#else
    const auto descriptor = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
    int pair[2], pipe_ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_file = (dir / "socket").string();
    ASSERT_LT(socket_file.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_file.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
#ifdef __linux__
    const int event_counter = eventfd(0, 0);  // where the file system sees no type at all
    ASSERT_GE(event_counter, 0);
#endif
    const fs::path block_device = some_block_device();
    const int closed = dup(0);  // a descriptor number that nothing holds
    ASSERT_GE(closed, 0);
    close(closed);

    struct Case {
        std::string name;
        fs::path link_to;    // written through a link to this, in the scratch folder; else `path`
        fs::path path;       // written at this path itself
        std::string reason;  // empty: written in place
        int read_back = -1;  // where the bytes written in place come out
    };
    std::vector<Case> cases = {
        {"link to a closed descriptor",
         descriptor(closed),
         {},
         "a dangling symbolic link to " + descriptor(closed)},
        {"link to nothing", "missing.txt", {}, "a dangling symbolic link to missing.txt"},
        {"socket file", {}, socket_file, "a socket, not a file"},
        {"link to a socket file", socket_file, {}, "a socket, not a file"},
        {"descriptor of a socket", {}, descriptor(pair[0]), "a socket, not a file"},
        {"link to a socket's descriptor", descriptor(pair[0]), {}, "a socket, not a file"},
        {"descriptor of a pipe", {}, descriptor(pipe_ends[1]), "", pipe_ends[0]},
        {"link to a pipe's descriptor", descriptor(pipe_ends[1]), {}, "", pipe_ends[0]},
    };
#ifdef __linux__
    cases.push_back({"link to an event counter's descriptor",
                     descriptor(event_counter),
                     {},
                     "neither a file nor a device nor a pipe"});
#endif
    if (!block_device.empty()) {
        cases.push_back({"block device", {}, block_device, "a block device, which is not written over"});
        cases.push_back(
            {"link to a block device", block_device, {}, "a block device, which is not written over"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.link_to.empty() ? c.path : dir / "link";
        if (!c.link_to.empty()) {
            fs::remove(path);
            fs::create_symlink(c.link_to, path);
        }
        const fs::file_type kind = fs::symlink_status(c.link_to.empty() ? c.path : c.link_to).type();
        const std::set<std::string> before = names_in(dir);
        std::string reason;
        try {
            write_file_replacing(path.string(), "report\n");
        } catch (const OutputFileError& e) {
            reason = e.reason();
        }
        EXPECT_EQ(reason, c.reason);
        if (c.read_back >= 0) {
            EXPECT_EQ(text_in_pipe(c.read_back), "report\n");
        }
        EXPECT_EQ(names_in(dir), before);
        if (!c.link_to.empty()) {
            std::error_code not_a_link;
            EXPECT_EQ(fs::read_symlink(path, not_a_link), c.link_to);
        }
        if (kind != fs::file_type::not_found) {
            EXPECT_EQ(fs::symlink_status(c.link_to.empty() ? c.path : c.link_to).type(), kind);
        }
    }
    for (const int fd : {pair[0], pair[1], pipe_ends[0], pipe_ends[1], listening}) close(fd);
#ifdef __linux__
    close(event_counter);
#endif
#endif
}

// Standard output on a socket, as under a service manager's journal: it cannot
// be opened by a name, so -o /dev/stdout writes the stream itself.
TEST_F(OutputFile, StandardOutputOnASocketIsWrittenThrough) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: /dev/stdout and sockets";
#else
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const fs::file_type stdout_name = fs::symlink_status("/dev/stdout").type();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pair[1], STDOUT_FILENO);
        try {
            write_file_replacing("/dev/stdout", "to the journal\n");
        } catch (const OutputFileError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    close(pair[1]);
    const std::string received = text_in_pipe(pair[0]);
    close(pair[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(received, "to the journal\n");
    EXPECT_EQ(fs::symlink_status("/dev/stdout").type(), stdout_name);
#endif
}

// A file that another program holds open without sharing it cannot be
// replaced; the message says so, where the C runtime says "Permission denied".
TEST_F(OutputFile, AFileHeldOpenWithoutSharingIsInUse) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only: sharing modes";
#else
    const fs::path report = plant("report.txt", "old report\n");
    const HANDLE held = ::CreateFileW(report.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string reason;
    try {
        write_file_replacing(report.string(), "new\n");
    } catch (const OutputFileError& e) {
        reason = e.reason();
    }
    ::CloseHandle(held);
    EXPECT_EQ(reason, "in use by another program");
    EXPECT_EQ(test::read_file(report), "old report\n");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"report.txt"});
#endif
}

TEST_F(OutputFile, ALinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory(dir / "real");
    const fs::path real = plant("real/report.txt", "old\n");
    if (!make_link("real/report.txt", dir / "link.txt")) GTEST_SKIP() << "no symbolic links here";
    write_file_replacing((dir / "link.txt").string(), "new\n");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(test::read_file(real), "new\n");
    EXPECT_EQ(names_in(dir / "real"), std::set<std::string>{"report.txt"});
}

TEST_F(OutputFile, SameFileThroughOtherPathsAndLinks) {
    const fs::path a = plant("a.csv", "1,0.5,60\n");
    plant("b.csv", "1,0.5,60\n");
    if (!make_link("a.csv", dir / "link.csv")) GTEST_SKIP() << "no symbolic links here";
    fs::create_hard_link(a, dir / "hard.csv");
    struct Case {
        std::string other;
        bool same;
    };
    const std::vector<Case> cases = {
        {a.string(), true},
        {(dir / "." / "a.csv").string(), true},
        {(dir / "link.csv").string(), true},
        {(dir / "hard.csv").string(), true},
        {(dir / "b.csv").string(), false},
        {(dir / "none.csv").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(is_same_file(a.string(), c.other), c.same);
    }
}

// Any name the file system takes can be written, the longest (255 bytes) too:
// the temporary name beside it must fit as well.
TEST_F(OutputFile, TheLongestLegalNamesAreWritten) {
    [[maybe_unused]] const std::string e_acute =
        "\xc3\xa9";  // two bytes; a shortened name must not end inside one
    const std::vector<std::string> names = {
        std::string(233, 'r'),
        std::string(234, 'r'),
        std::string(250, 'r') + ".txt",
#ifndef _WIN32  // there a path made of a std::string is read in the ANSI code page, not as UTF-8
        std::string(1, 'r') +
            [&] {
                std::string many;
                for (int i = 0; i < 127; ++i) many += e_acute;
                return many;
            }(),
#endif
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        fs::remove_all(dir);
        fs::create_directory(dir);
        write_file_replacing((dir / name).string(), "new\n");
        EXPECT_EQ(test::read_file(dir / name), "new\n");
        plant(name, "old\n");
        write_file_replacing((dir / name).string(), "newer\n");
        EXPECT_EQ(test::read_file(dir / name), "newer\n");
        EXPECT_EQ(names_in(dir), std::set<std::string>{name});
    }
}

// A signal that would end the process during a write removes the temporary
// file and then ends the process as the signal would have. The write is stopped
// half way by a file size limit whose signal the child turns into the one under
// test. A signal the process ignores stays ignored.
TEST_F(OutputFile, EverySignalThatEndsTheProcessRemovesTheTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: fork, a file size limit and its signal";
#else
    static int signal_under_test = 0;
    struct Case {
        int signal;
        bool ignored = false;  // by the process before it writes
    };
    std::vector<Case> cases;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGPROF,
                             SIGVTALRM, SIGXCPU, SIGABRT})
        cases.push_back({signal});
    cases.push_back({SIGRTMIN + 1});
    cases.push_back({SIGHUP, true});  // nohup
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
        const fs::path report = plant("report.txt", "old report\n");
        signal_under_test = c.signal;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{};
            setrlimit(RLIMIT_CORE, &limit);  // SIGQUIT and SIGABRT leave no core file
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, [](int) { std::raise(signal_under_test); });
            if (c.ignored) std::signal(c.signal, SIG_IGN);
            try {
                write_file_replacing(report.string(), std::string(64 * 1024, 'x'));
            } catch (...) {
            }
            _exit(0);  // reached when the signal is ignored
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status));
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), c.signal);
            }
        }
        EXPECT_EQ(test::read_file(report), "old report\n");
        EXPECT_EQ(names_in(dir), std::set<std::string>{"report.txt"});
    }
#endif
}

// Outputs compared before a run writes them, when they may not exist yet.
TEST_F(OutputFile, NamesOfTheSameFileBeforeItExists) {
    const fs::path a = plant("a.csv", "1,0.5,60\n");
    fs::create_directory(dir / "sub");
    struct Case {
        std::string one, other;
        bool same;
    };
    const std::vector<Case> cases = {
        {(dir / "r.png").string(), (dir / "." / "r.png").string(), true},
        {(dir / "r.png").string(), (dir / "sub" / ".." / "r.png").string(), true},
        {(dir / "r.png").string(), (dir / "s.png").string(), false},
        {a.string(), (dir / "sub" / ".." / "a.csv").string(), true},
        {a.string(), (dir / "b.csv").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.one + " " + c.other);
        EXPECT_EQ(names_same_file(c.one, c.other), c.same);
    }
}

}  // namespace
}  // namespace korax
