// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli(1) against --help: the manual is written by hand, so this is where
// a new option that the manual does not know yet shows itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "test_files.h"

namespace korax {
namespace {

const std::string MANUAL = KORAX_TEST_DATA_DIR "/../../packaging/korax-cli.1.in";

// "--name" and "-n" words: "--noise=LIST" names --noise; "-20.0", "korax-cli"
// and a lone "-" name none.
std::vector<std::string> option_words(const std::string& text) {
    static const std::regex word(R"((^|[^A-Za-z0-9-])(--?[a-z][a-z0-9-]*))");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back((*it)[2]);
    return words;
}

// A line of man source as it reads: the macro name, quotes and font changes
// gone, "\-" a hyphen.
std::string plain(std::string line) {
    if (line.rfind('.', 0) == 0) line.erase(0, std::min(line.find(' '), line.size()));
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    return line;
}

// The option words of the item tags (the line after .TP or .TQ) of the
// OPTIONS section, in the manual's order.
std::vector<std::string> manual_option_tags(const std::string& manual) {
    std::istringstream in(manual);
    std::vector<std::string> tags;
    bool in_options = false;
    bool tag_next = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) == 0) in_options = line == ".SH OPTIONS";
        if (!in_options) continue;
        if (tag_next)
            for (const std::string& word : option_words(plain(line))) tags.push_back(word);
        tag_next = line == ".TP" || line == ".TQ";
    }
    return tags;
}

// The options of --help's names column, in its order.
std::vector<std::string> help_options() {
    std::istringstream help(cli_usage());
    std::vector<std::string> names;
    for (std::string line; std::getline(help, line);)
        if (line.rfind("  -", 0) == 0)
            for (const std::string& word : option_words(line.substr(0, line.find("  ", 2))))
                names.push_back(word);
    return names;
}

// Every option of --help has an entry of its own in the manual's OPTIONS, and
// the entries follow --help's order, so that the manual groups them as --help
// does. The manual may know more options than this build's --help.
TEST(Manual, HasAnEntryForEveryOptionOfHelpInItsOrder) {
    const std::vector<std::string> tags = manual_option_tags(test::read_file(MANUAL));
    const std::vector<std::string> help = help_options();
    ASSERT_NE(std::find(help.begin(), help.end(), "--crest-factor"), help.end());

    auto previous = tags.begin();
    std::string previous_name = "the start";
    for (const std::string& option : help) {
        const auto found = std::find(tags.begin(), tags.end(), option);
        if (found == tags.end()) {
            ADD_FAILURE() << option << " of --help has no entry in " << MANUAL;
            continue;
        }
        EXPECT_GE(found, previous) << "--help lists " << option << " after " << previous_name
                                   << ", the manual before it";
        previous = found;
        previous_name = option;
    }
}

// The word finder and the reading of man source, on lines whose options are
// known, so that the test above cannot pass by finding nothing.
TEST(Manual, ReadsOptionsFromManSource) {
    const struct {
        std::string source;
        std::vector<std::string> words;
    } cases[] = {
        {R"(.BI \-\-crest\-factor " DB")", {"--crest-factor"}},
        {R"(\fB\-o\fR \fIFILE\fR, \fB\-\-output=\fR\fIFILE\fR, \fB\-o\fR\fIFILE\fR)",
         {"-o", "--output", "-o"}},
        {R"(.BR \-q ", " \-\-quiet)", {"-q", "--quiet"}},
        {R"(noise excluded: \-20.0\ dB, korax\-cli, \- alone)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(option_words(plain(c.source)), c.words);
    }
}

}  // namespace
}  // namespace korax
