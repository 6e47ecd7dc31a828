// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli's bash completion, as the build writes it, in an interactive bash
// on a pseudo-terminal: keys are typed, readline completes through `complete`,
// and a stand-in korax-cli prints the words it was given. Tab completes, and
// M-* (insert-completions) inserts every completion offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "terminal_run.h"
#include "test_files.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

// The words korax-cli received, one "[word]" each, for every command typed.
std::vector<std::string> typed_commands(const test::ScratchDir& dir, const std::vector<std::string>& keys) {
    const fs::path work = dir / "work";
    fs::create_directories(work / "sub");
    for (const char* name : {"hall a.csv", "room.CSV", "notes.txt", "-o.csv", "sub/x.csv"})
        test::write_file(work / name, "");
    test::write_file(dir / "rc",
                     "PS1='$ '\n"
                     ". '" KORAX_BASH_COMPLETION_PATH
                     "'\n"
                     "korax-cli() { printf '[%s]' \"$@\"; printf '\\n'; }\n"
                     "cd '" +
                         work.string() + "'\n");
    std::string typed;
    for (const std::string& line : keys) typed += line + '\n';
    typed += "exit\n";
    const test::TerminalRun bash =
        test::run_on_terminal("bash", {"--rcfile", (dir / "rc").string(), "-i"}, {},
                              [&](int keyboard) { test::write_all(keyboard, typed); },
                              {"INPUTRC=/dev/null", "TERM=dumb", "HISTFILE="});
    EXPECT_EQ(bash.status, 0) << bash.terminal;
    std::vector<std::string> printed;
    std::istringstream lines(bash.terminal);
    for (std::string line; std::getline(lines, line);) {
        // After the prompt, which readline writes on a terminal it does not echo on.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (line.rfind("$ [", 0) == 0) printed.push_back(line.substr(2));
    }
    return printed;
}

TEST(BashCompletion, OptionsTheirValuesAndMeasurementFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: bash on a pseudo-terminal";
#else
    test::ScratchDir dir("korax-completion");
    struct Case {
        std::string keys;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"korax-cli --format \x1b*", "[--format][csv][json][pdf][text]"},
        {"korax-cli --format=j\t", "[--format=json]"},
        {"korax-cli --crest-factor \x1b*", "[--crest-factor][12][3][9]"},
        {"korax-cli --histogram-format p\x1b*", "[--histogram-format][pdf][png]"},
        {"korax-cli --target 0.5:90 --change \x1b*", "[--target][0.5:90][--change][noise][signal]"},
        {"korax-cli --sweep \x1b*", "[--sweep][noise][signal]"},
        {"korax-cli --sweep noise \x1b*", "[--sweep][noise]"},  // FROM:TO:STEP: nothing to offer
        {"korax-cli --noise \x1b*", "[--noise]"},
        // --meta: KEY= for each key of the report's details, then nothing for the value.
        {"korax-cli --meta \x1b*",
         "[--meta][client=][comment=][instrument=][measured=][operator=][project=][site=][system=]"},
        {"korax-cli --meta pro\tHall", "[--meta][project=Hall]"},
        {"korax-cli --meta=cl\t", "[--meta=client=]"},
        {"korax-cli --meta site=h\t", "[--meta][site=h]"},
        {"korax-cli --meta=site=h\t", "[--meta=site=h]"},
        {"korax-cli --meta site=Hall h\t", "[--meta][site=Hall][hall a.csv]"},
        {"korax-cli --out\t", "[--output]"},
        {"korax-cli --pro\t", "[--progress]"},
        {"korax-cli --no-m\t", "[--no-masking]"},
        // Measurement files: *.csv in any case, and folders.
        {"korax-cli \x1b*", "[hall a.csv][room.CSV][sub]"},
        {"korax-cli su\t", "[sub/]"},
        {"korax-cli --jobs 2 h\t", "[--jobs][2][hall a.csv]"},
        // Any file after -o; after "--" a file that begins with a minus sign.
        {"korax-cli -o \x1b*", "[-o][-o.csv][hall a.csv][notes.txt][room.CSV][sub]"},
        {"korax-cli --output=n\t", "[--output=notes.txt]"},
        {"korax-cli -- -\t", "[--][-o.csv]"},
    };
    std::vector<std::string> keys;
    for (const Case& c : cases) keys.push_back(c.keys);
    const std::vector<std::string> printed = typed_commands(dir, keys);
    ASSERT_EQ(printed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(printed[i], cases[i].words) << cases[i].keys;
#endif
}

// A minus sign alone offers every option of the table, and nothing else.
TEST(BashCompletion, OffersEveryOptionOfTheTable) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: bash on a pseudo-terminal";
#else
    test::ScratchDir dir("korax-completion");
    const std::vector<std::string> printed = typed_commands(dir, {"korax-cli -\x1b*"});
    ASSERT_EQ(printed.size(), 1u);
    std::set<std::string> offered;
    std::istringstream words(printed[0]);
    for (std::string word; std::getline(words, word, ']');) offered.insert(word.substr(1));
    std::set<std::string> names;
    for (const CliOption& option : cli_option_table()) {
        names.emplace(option.name);
        if (!option.short_name.empty()) names.emplace(option.short_name);
    }
    EXPECT_EQ(offered, names);
#endif
}

}  // namespace
}  // namespace korax
