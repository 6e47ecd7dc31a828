// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "test_files.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif
#ifdef __linux__
#include <sched.h>
#endif

namespace korax::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Checks the platform layer against real files, links, a pipe and a child process in a scratch
// folder. The fixture supplies the folder, tries to make links and plants the same three entries
// for the two table-driven read tests, which compare each outcome with the one its case lists. The
// process tests start the program at ECHO_ARGUMENTS_PATH, send its two output streams to separate
// files and read these back, so that the exit code, standard output and standard error are each
// checked.
class Platform : public ::testing::Test {
protected:
    // Some systems (Windows without the right, wine) cannot make links; such checks are skipped.
    bool make_link(const fs::path& target, const fs::path& link) {
        // The overload with an error_code reports a failure instead of throwing, so a system that
        // refuses links gives false and the caller can skip.
        std::error_code error;
        fs::create_symlink(target, link, error);
        return !error;
    }

    // "file" (a CR LF and a NUL in it), "empty" and "folder" in the scratch folder;
    // gives the bytes of "file".
    std::string plant_files() {
        // The length is given because the constructor for a plain C string would stop at the NUL,
        // after 14 bytes.
        const std::string bytes("line 1\r\nline 2\0 and after a NUL\n", 31);
        write_file(dir / "file", bytes);
        write_file(dir / "empty", "");
        fs::create_directory(dir / "folder");
        return bytes;
    }

    test::ScratchDir dir{"korax-platform"};
};

TEST_F(Platform, ReadRegularFileTakesOnlyRegularFilesWithinTheLimit) {
    const std::string bytes = plant_files();
    struct Case {
        const char* name;
        fs::path path;
        std::size_t max_bytes;
        std::optional<std::string> expected;
    };
    // A file whose size equals max_bytes is taken; one byte more and it is refused as a whole, not
    // cut short. An empty file gives an empty string, which is distinct from the nullopt of a
    // failure.
    const std::vector<Case> cases = {
        {"regular file, every byte", dir / "file", 1000, bytes},
        {"exactly at the limit", dir / "file", bytes.size(), bytes},
        {"one byte over the limit", dir / "file", bytes.size() - 1, std::nullopt},
        {"empty file", dir / "empty", 1000, std::string()},
        {"missing", dir / "missing", 1000, std::nullopt},
        {"directory", dir / "folder", 1000, std::nullopt},
        {"inside a missing directory", dir / "none" / "file", 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_regular_file(c.path, Links::follow, c.max_bytes), c.expected);
        EXPECT_EQ(read_regular_file(c.path, Links::refuse, c.max_bytes), c.expected);
    }
}

// Everything a read stream gives until its end, or nothing when a read fails.
std::optional<std::string> read_all(ReadStream& stream) {
    std::string bytes;
    char buffer[7];  // several reads for the file below
    // The condition asks whether there is a value, not whether it is nonzero: a count of 0 still
    // enters the loop and means the end, while nullopt leaves it and means failure.
    while (const std::optional<std::size_t> got = stream.read(buffer, sizeof buffer, nullptr, 10)) {
        if (*got == 0) return bytes;
        bytes.append(buffer, *got);
    }
    return std::nullopt;
}

TEST_F(Platform, ReadStreamOpensAndReadsFilesAndTellsWhyNot) {
    const std::string bytes = plant_files();
    struct Case {
        const char* name;
        fs::path path;
        ReadStream::Status status;
        int error;
        std::uint64_t size_hint;
        std::optional<std::string> content;  // for an open stream
    };
    const std::vector<Case> cases = {
        {"regular file", dir / "file", ReadStream::Status::open, 0, bytes.size(), bytes},
        {"empty file", dir / "empty", ReadStream::Status::open, 0, 0, std::string()},
        {"missing", dir / "missing", ReadStream::Status::failed, ENOENT, 0, std::nullopt},
        {"inside a missing directory", dir / "none" / "file", ReadStream::Status::failed, ENOENT, 0,
         std::nullopt},
        {"directory", dir / "folder", ReadStream::Status::is_directory, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadStream stream = ReadStream::open(c.path);
        EXPECT_EQ(stream.status(), c.status);
        EXPECT_EQ(stream.error(), c.error);
        EXPECT_EQ(stream.size_hint(), c.size_hint);
        if (c.status == ReadStream::Status::open) {
            EXPECT_EQ(read_all(stream), c.content);
        }
    }
}

#ifndef _WIN32
TEST_F(Platform, ReadStreamGivesUpWaitingForAPipeWhenCancelled) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ReadStream stream = ReadStream::open(fifo);  // does not wait for a writer
    ASSERT_EQ(stream.status(), ReadStream::Status::open);
    EXPECT_EQ(stream.size_hint(), 0u);
    // Set before the read begins, so the outcome does not depend on timing.
    const std::atomic<bool> cancel{true};
    char buffer[16];
    EXPECT_EQ(stream.read(buffer, sizeof buffer, &cancel, 10), std::nullopt);
    EXPECT_EQ(stream.status(), ReadStream::Status::cancelled);
}
#endif

TEST_F(Platform, ALinkIsFollowedOnlyWhenAsked) {
    write_file(dir / "target", "target bytes");
    if (!make_link(dir / "target", dir / "link")) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(read_regular_file(dir / "link", Links::follow, 100), "target bytes");
    // The target's 12 bytes are well within the limit of 100, so only the link can be the reason
    // for nullopt.
    EXPECT_EQ(read_regular_file(dir / "link", Links::refuse, 100), std::nullopt);
}

TEST_F(Platform, EntryAtSeesEveryKindOfEntryWithoutFollowingLinks) {
    write_file(dir / "file", "x");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(entry_at(dir / "file"), Entry::present);
    EXPECT_EQ(entry_at(dir / "folder"), Entry::present);
    EXPECT_EQ(entry_at(dir / "missing"), Entry::absent);
    EXPECT_EQ(entry_at(dir / "none" / "file"), Entry::absent);
    // Comes after the checks that need no link, as GTEST_SKIP leaves the test at once. The link's
    // target does not exist, so "present" can only describe the link itself.
    if (!make_link(dir / "missing", dir / "dangling")) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(entry_at(dir / "dangling"), Entry::present);
}

TEST_F(Platform, AFileArgumentNamesTheFilesItsWildcardsMatchWhereNoShellExpandedThem) {
    for (const char* name : {"hall b.csv", "Hall a.csv", "hall c.txt", "Hörsaal.csv"})
        write_file(dir / utf8_path(name), "x");
    fs::create_directory(dir / "hall d.csv");  // a folder is no file to read
    const std::string folder = utf8_text(dir.path()) + "/";
    struct Case {
        std::string argument;
        std::vector<std::string>
            windows;  // what a POSIX shell would have expanded: the argument itself elsewhere
    };
    const std::vector<Case> cases = {
        {folder + "hall*.csv", {folder + "Hall a.csv", folder + "hall b.csv"}},
        {folder + "H?rsaal.*", {folder + "Hörsaal.csv"}},
        {folder + "*.pdf", {}},
        {folder + "no such.csv", {folder + "no such.csv"}},  // told when it is opened
        {"-", {"-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
#ifdef _WIN32
        EXPECT_EQ(files_named_by(c.argument), c.windows);
#else
        EXPECT_EQ(files_named_by(c.argument), std::vector<std::string>{c.argument});
#endif
    }
}

TEST_F(Platform, RunProcessHandsOverEveryArgumentAndKeepsTheStreamsApart) {
    const std::vector<std::string> args = {
        "plain",  "two words",   "",   "quote \" inside", "back\\slash", "trailing\\",
        "\\\\\"", "Hörsaal € 1", "-o", "--noise=-1,2",
    };
    // The helper ends each argument with a line feed, so no argument in the list may hold one; the
    // empty argument shows as an empty line.
    std::string expected;
    for (const std::string& a : args) expected += a + "\n";

    const fs::path out = dir / "out", err = dir / "err";
    // The exit code is the number of arguments, 10 here, without the program's own name.
    EXPECT_EQ(run_process(ECHO_ARGUMENTS_PATH, args, out, err), static_cast<int>(args.size()));
    EXPECT_EQ(read_file(out), expected);
    EXPECT_EQ(read_file(err), "on standard error");

    EXPECT_EQ(run_process(ECHO_ARGUMENTS_PATH, {}, out, err), 0);
    EXPECT_EQ(read_file(out), "");  // truncated, not appended to
}

TEST_F(Platform, RunProcessTellsWhenNothingCouldBeStarted) {
    EXPECT_EQ(run_process(dir / "no such program", {}, dir / "out", dir / "err"), -1);
}

// A signal that would end the process while files are renamed into place waits
// until the renames are done, whichever thread it comes to: a signal sent
// before the rename here finds the file in place, not removed. The renaming
// thread blocks it; with another thread there, that one takes it.
TEST_F(Platform, AnEndingSignalWaitsForTheRenamesHeldAgainstIt) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: signals";
#else
    for (const bool other_thread : {false, true}) {
        SCOPED_TRACE(other_thread ? "another thread takes the signal" : "one thread");
        write_file(dir / "staged", "new");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const RemovedOnSignal removed(dir / "staged");
            std::thread other;
            if (other_thread)
                other = std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
            {
                const EndingSignalsHeld held;
                kill(getpid(), SIGTERM);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the signal has come
                if (rename_over(dir / "staged", dir / "final")) _exit(2);
            }
            std::this_thread::sleep_for(std::chrono::seconds(5));
            _exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(read_file(dir / "final"), "new");
        EXPECT_FALSE(fs::exists(dir / "staged"));
        fs::remove(dir / "final");
    }
#endif
}

#ifdef __linux__
// A thread moved to a CPU is there when the call returns and may run on all
// its CPUs again afterwards; places count round.
TEST(ThreadPlacement, AThreadMovesToTheCpuAtThePlaceAndKeepsItsCpus) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    const int count = CPU_COUNT(&before);
    if (count < 2) GTEST_SKIP() << "one CPU only";
    for (const unsigned place : {1u, 0u, static_cast<unsigned>(count) + 1}) {
        SCOPED_TRACE(place);
        // The system may move the thread again at any time; once of three tries shows the move.
        bool there = false;
        for (int attempt = 0; attempt < 3 && !there; ++attempt) {
            move_thread_to(place);
            there = cpu_place() == static_cast<int>(place % static_cast<unsigned>(count));
        }
        EXPECT_TRUE(there);
        cpu_set_t after;
        ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
        EXPECT_TRUE(CPU_EQUAL(&before, &after));
    }
}
#endif

}  // namespace
}  // namespace korax::platform
