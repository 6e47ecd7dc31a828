// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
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
