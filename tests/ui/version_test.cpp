// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_files.h"

namespace korax::test {
namespace {

// Runs the window program with a platform plugin that does not exist: any
// attempt at a window aborts it.
int run_without_a_display(const std::vector<std::string>& args, const ScratchDir& dir) {
    const QByteArray previous = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "no-such-platform");
    const int status = platform::run_process(KORAX_PATH, args, dir / "out", dir / "err");
    qputenv("QT_QPA_PLATFORM", previous);
    return status;
}

// `korax --version` and `korax --help` answer without a window.
TEST(Program, VersionAndHelpAnswerWithoutAWindow) {
    const std::string help =
        "Usage: korax [FILE.csv]...\n"
        "KORAX, the window: speech intelligibility (STIr) reports and histograms of\n"
        "ZELVANO measurement files. The CSV files named on its command line (or dropped\n"
        "on the window) are listed as if chosen with \"Choose files\"; then press\n"
        "\"Import and analyze\".\n"
        "\n"
        "  -h, --help  show this help and exit\n"
        "  --version   show the version and exit\n"
        "\n"
        "The manual: man korax. The same report for files named on a command line:\n"
        "korax-cli (man korax-cli, korax-cli --help).\n";
    const struct {
        std::string arg;
        std::string out;
    } cases[] = {{"--version", "korax 1.08\n"}, {"--help", help}, {"-h", help}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        ScratchDir dir("korax-version");
        EXPECT_EQ(run_without_a_display({c.arg}, dir), 0);
        EXPECT_EQ(read_file(dir / "out"), c.out);
        EXPECT_EQ(read_file(dir / "err"), "");
    }
}

// Existing CSV files are opened; every other argument is named on standard
// error, and the window starts all the same (here it cannot: there is no
// platform to start it on).
TEST(Program, ArgumentsThatAreNoCsvFileAreNamedBeforeTheWindowStarts) {
#ifdef _WIN32
    GTEST_SKIP() << "Qt's abort without a platform plugin opens an error dialog on Windows";
#else
    ScratchDir dir("korax-arguments");
    write_file(dir / "hall.csv", "");
    write_file(dir / "notes.txt", "");
    const std::string hall = (dir / "hall.csv").string(), notes = (dir / "notes.txt").string();
    EXPECT_NE(run_without_a_display({hall, "missing.csv", "--version", notes, "-x", "e\x1b[2J\r.csv"}, dir),
              0);
    EXPECT_EQ(read_file(dir / "out"), "");
    const std::string err = read_file(dir / "err");
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "korax: not a CSV file to open (ignored: missing.csv --version " + notes +
                  " -x e\\x1B[2J\\x0D.csv); see korax --help\n");
    EXPECT_NE(err.find("no-such-platform"), std::string::npos) << err;
#endif
}

}  // namespace
}  // namespace korax::test
