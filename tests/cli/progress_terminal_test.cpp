// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli's progress line as a terminal shows it, through a pseudo-terminal.
// Standard input is a pipe that delivers a test point, then waits longer than
// the second after which the line appears, then delivers the rest: the reading
// outlasts that second on any machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "terminal_run.h"
#include "test_files.h"

namespace korax {
namespace {

const std::string POINT = test::read_file(KORAX_TEST_DATA_DIR "/cli/point_a.csv");
// A line of blanks fills the first piece that the reader takes, so that it
// takes it before the pause; three rows after the last test point give a note.
const std::string BEFORE_PAUSE = POINT + std::string(std::size_t{9} << 20, ' ') + '\n';
const std::string AFTER_PAUSE = POINT + "1,0.5,60\n2,0.5,60\n3,0.5,60\n";
constexpr auto PAUSE = std::chrono::milliseconds(1300);

void feed_slowly(int input) {
    test::write_all(input, BEFORE_PAUSE);
    std::this_thread::sleep_for(PAUSE);
    test::write_all(input, AFTER_PAUSE);
}

// What a terminal shows after the bytes: a carriage return goes back to the
// start of the line, a line feed down one line; the text written over stays.
std::string screen(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
        } else {
            std::string& line = lines.back();
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    std::string shown;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        shown += line + '\n';
    }
    return shown.erase(shown.size() - 1);
}

class ProgressOnTerminal : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-progress"};

    // The report and the note, as korax-cli writes them for the same input from a file.
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "POSIX only: a pseudo-terminal";
#endif
        test::write_file(dir / "input.csv", BEFORE_PAUSE + AFTER_PAUSE);
        const std::string command = std::string(KORAX_CLI_PATH) + " - < " + (dir / "input.csv").string() +
                                    " > " + (dir / "expected.out").string() + " 2> " +
                                    (dir / "expected.err").string();
        ASSERT_EQ(std::system(command.c_str()), 0);
        report = test::read_file(dir / "expected.out");
        note = test::read_file(dir / "expected.err");
        ASSERT_NE(note.find("3 rows after the last complete test point"), std::string::npos) << note;
    }

    test::TerminalRun run(const std::vector<std::string>& options, const test::TerminalStreams& streams) {
        // One thread: the reader then takes pieces of 8 MiB.
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--jobs", "1", "-"});
        return test::run_on_terminal(KORAX_CLI_PATH, args, streams, feed_slowly);
    }

    std::string report, note;
};

// The first piece may come after the first second too, where reading is slow.
const std::string LINE = "korax-cli: reading ([12] test points?), [0-9]+:[0-9]{2} elapsed";

TEST_F(ProgressOnTerminal, OneLineRewrittenInPlaceAndErasedBeforeTheNotesAndTheResult) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a pseudo-terminal";
#else
    const test::TerminalRun shown = run({}, {.input_from_terminal = false});
    EXPECT_EQ(shown.status, 0);
    // The line (once more if the first piece came late), then blanks over it,
    // then the note and the report.
    const std::regex layout("(\r(" + LINE + ") *)+\r( +)\r[^\r]*", std::regex::extended);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(shown.terminal, parts, layout)) << shown.terminal;
    EXPECT_EQ(parts[3].str(), "2 test points");
    EXPECT_EQ(parts[4].length(), parts[2].length());
    // The screen shows just what a run without the line writes.
    EXPECT_EQ(screen(shown.terminal), screen(note + report));
#endif
}

TEST_F(ProgressOnTerminal, PlainLinesOnlyWithProgressAndNeverWithQuiet) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a pseudo-terminal";
#else
    const test::TerminalStreams to_files = {
        .input_from_terminal = false, .output_file = dir / "out", .error_file = dir / "err"};
    struct Case {
        std::vector<std::string> options;
        test::TerminalStreams streams;
        std::string error_pattern;  // standard error, as an extended regular expression
        std::string terminal;
    };
    const std::string escaped_note = std::regex_replace(note, std::regex(R"([().])"), R"(\$&)");
    const Case cases[] = {
        {{}, to_files, escaped_note, ""},
        {{"--progress"}, to_files, LINE + "\n" + escaped_note, ""},
        {{"--progress", "--quiet"}, to_files, "", ""},
        {{"--quiet"}, {.input_from_terminal = false, .output_file = dir / "out"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const test::TerminalRun shown = run(c.options, c.streams);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.terminal, c.terminal);
        EXPECT_EQ(test::read_file(dir / "out"), report);
        if (c.streams.error_file.empty()) continue;
        const std::string error = test::read_file(dir / "err");
        EXPECT_TRUE(std::regex_match(error, std::regex(c.error_pattern, std::regex::extended))) << error;
    }
#endif
}

}  // namespace
}  // namespace korax
