// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF report's table of input files from outside: each input's size and
// SHA-256 are those of the bytes korax-cli analysed, whatever the input is (a
// pipe, standard input, a FIFO) and whatever its name's bytes are.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pdf_tools.h"
#include "platform/platform.h"
#include "test_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korax {
namespace {

namespace fs = std::filesystem;

const std::string ROOM_A = std::string(KORAX_TEST_DATA_DIR) + "/export/room_a.csv";
const std::string ROOM_B = std::string(KORAX_TEST_DATA_DIR) + "/export/room_b.csv";
// sha256sum of room_a.csv (702 bytes, 10 test points) and of `cat room_a.csv room_b.csv` (840, 12).
constexpr const char* ROOM_A_SHA256 = "27c8260b9874cff043bb57ecf414dffb17b164594be4a07b6489db6841fcc273";
constexpr const char* BOTH_SHA256 = "486ba5b253333949e5a2f02057573b6129c31a4d221d608868a41de6f969d7eb";

class PdfInputs : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-pdf-inputs"};

    int cli(const std::vector<std::string>& args) {
        return platform::run_process(KORAX_CLI_PATH, args, dir / "stdout", dir / "stderr");
    }
    // `command` in the shell, with "CLI" for korax-cli.
    int shell(const std::string& shell_program, std::string command) {
        const std::string cli_path = KORAX_CLI_PATH;
        for (std::size_t at; (at = command.find("CLI")) != std::string::npos;)
            command.replace(at, 3, cli_path);
        return platform::run_process(shell_program, {"-c", command}, dir / "stdout", dir / "stderr");
    }
    std::string err() { return test::read_file(dir / "stderr"); }

    // The report's table of input files.
    std::string input_table(const fs::path& pdf) {
        const std::optional<std::string> text = test::pdf_text(pdf, dir.path(), true);
        if (!text || text->find("Input files") == std::string::npos) return "(no table of input files)";
        return text->substr(text->find("Input files"));
    }
    // Whether the table has the row of an input: its SHA-256, its size and its test points.
    static bool lists(const std::string& table, const std::string& sha256, const std::string& row_rest) {
        return std::regex_search(table, std::regex(sha256 + R"(\s+)" + row_rest + R"(\n)"));
    }
    void expect_room_a_listed(const fs::path& pdf) {
        const std::string table = input_table(pdf);
        EXPECT_TRUE(lists(table, ROOM_A_SHA256, R"(702\s+10)")) << table;
    }
};

#ifndef _WIN32

// An input that can be read only once is digested as it is read for the analysis.
TEST_F(PdfInputs, PipesAndStandardInputAreListedWithTheBytesAnalysed) {
    if (!test::have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    const std::string pdf = (dir / "r.pdf").string();
    const struct {
        const char* shell;
        std::string command;
    } cases[] = {
        {"/bin/sh", "cat '" + ROOM_A + "' | CLI --format pdf -o '" + pdf + "' -"},
        {"/bin/sh", "cat '" + ROOM_A + "' | CLI --format pdf -o '" + pdf + "' /dev/stdin"},
        {"/bin/sh", "CLI --format pdf -o '" + pdf + "' - < '" + ROOM_A + "'"},
        {"/bin/bash", "CLI --format pdf -o '" + pdf + "' <(cat '" + ROOM_A + "')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(pdf);
        if (shell(c.shell, c.command) != 0) {
            ADD_FAILURE() << err();
            continue;
        }
        expect_room_a_listed(pdf);
    }
}

// A FIFO is opened once: a second writer that comes after the first has gone
// is never read, let alone listed. (One that comes while korax-cli still reads
// adds its bytes to the file, and then they are analysed and listed too.)
TEST_F(PdfInputs, AFifoIsReadOnceAndItsFirstWritersBytesListed) {
    if (!test::have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    const fs::path fifo = dir / "fifo.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> cli_done = false;
    std::thread writers([&] {
        const auto write_whole = [](int fd, const std::string& bytes) {
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
                if (put <= 0) return;
                at += static_cast<std::size_t>(put);
            }
        };
        const int first = open(fifo.c_str(), O_WRONLY);  // waits for korax-cli to open it
        write_whole(first, test::read_file(ROOM_A));
        close(first);
        // Then a second writer, should anyone open it again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!cli_done) {
            const int second = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (second >= 0) {
                write_whole(second, test::read_file(ROOM_B));
                close(second);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int status = cli({"--format", "pdf", "-o", (dir / "r.pdf").string(), fifo.string()});
    cli_done = true;
    writers.join();
    ASSERT_EQ(status, 0) << err();
    const std::string table = input_table(dir / "r.pdf");
    EXPECT_TRUE(lists(table, ROOM_A_SHA256, R"(702\s+10)") || lists(table, BOTH_SHA256, R"(840\s+12)"))
        << table;
}

#endif

// A name is bytes: one that is no UTF-8 is read, digested and listed as the other outputs have it.
TEST_F(PdfInputs, AFileWhoseNameIsNotUtf8IsListed) {
    if (!test::have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16";
#endif
    const fs::path odd = dir / "bad\xff.csv";
    fs::copy_file(ROOM_A, odd);
    ASSERT_EQ(cli({"--format", "pdf", "-o", (dir / "r.pdf").string(), odd.string()}), 0) << err();
    expect_room_a_listed(dir / "r.pdf");
}

}  // namespace
}  // namespace korax
