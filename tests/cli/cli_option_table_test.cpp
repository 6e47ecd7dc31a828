// SPDX-License-Identifier: GPL-3.0-or-later
// The option table against what is written from it or beside it: the --help
// text, the README's list and the fuzzer's dictionary (korax-cli(1) in
// manual_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "test_files.h"

namespace korax {
namespace {

const std::string SOURCE_DIR = KORAX_TEST_DATA_DIR "/../..";

std::string read_text(const std::string& path) { return test::read_file(path); }

// "--name" and "-n" words in free text: "--noise=LIST" names --noise; "-20.0",
// "korax-cli" and a lone "-" name none.
std::vector<std::string> option_words(const std::string& text) {
    const auto letter = [&](std::size_t at) {
        return at < text.size() && std::islower(static_cast<unsigned char>(text[at]));
    };
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '-') continue;
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-'))
            continue;
        if (!letter(at + 1) && !(text[at + 1] == '-' && letter(at + 2))) continue;
        std::size_t end = at + 1;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::set<std::string> table_names() {
    std::set<std::string> names;
    for (const CliOption& option : cli_option_table()) {
        names.emplace(option.name);
        if (!option.short_name.empty()) names.emplace(option.short_name);
    }
    return names;
}

TEST(CliOptionTable, HelpIsTheGoldenText) {
    EXPECT_EQ(cli_usage(), read_text(KORAX_TEST_DATA_DIR "/cli/help.txt"));
}

// --format offers each export format, in the table's order: the parser takes
// it, completion offers it, its help names it, and no help line grows wider
// than the others may.
TEST(CliOptionTable, FormatOffersEveryExportFormat) {
    const auto format_option = std::find_if(cli_option_table().begin(), cli_option_table().end(),
                                            [](const CliOption& o) { return o.name == "--format"; });
    ASSERT_NE(format_option, cli_option_table().end());
    std::string choices;
    for (const ExportFormat& format : EXPORT_FORMATS) {
        SCOPED_TRACE(format.name);
        const std::string name(format.name);
        std::vector<std::string> args = {"--format", name, "x"};
        if (format.drawn_with_qt) args.insert(args.begin(), {"-o", "x.pdf"});
        EXPECT_EQ(parse_cli_options(args).format, &format);
        (choices += choices.empty() ? "" : "|") += name;
        EXPECT_NE(format_option->help.find(name + (&format == &EXPORT_FORMATS[0] ? " (default): " : ": ")),
                  std::string_view::npos);
    }
    EXPECT_EQ(format_option->choices, choices);
    for (std::string_view help = format_option->help; !help.empty();) {
        const std::size_t end = std::min(help.find('\n'), help.size());
        EXPECT_LE(end, 60u) << help.substr(0, end);
        help.remove_prefix(std::min(help.size(), end + 1));
    }
}

// The names column of --help, as the golden copy has it, holds each option of
// the table once, with its value placeholder, and no other option.
TEST(CliOptionTable, HelpListsExactlyTheTablesOptions) {
    std::istringstream help(read_text(KORAX_TEST_DATA_DIR "/cli/help.txt"));
    std::string names_column;
    for (std::string line; std::getline(help, line);)
        if (line.rfind("  -", 0) == 0) names_column += line.substr(0, line.find("  ", 2)) + "\n";

    std::vector<std::string> listed = option_words(names_column);
    std::sort(listed.begin(), listed.end());
    const std::set<std::string> names = table_names();
    EXPECT_EQ(listed, std::vector<std::string>(names.begin(), names.end()));
    for (const CliOption& option : cli_option_table())
        EXPECT_NE(names_column.find(" " + cli_option_spelling(option)), std::string::npos) << option.name;

    EXPECT_EQ(
        names_column,
        "  --crest-factor DB\n  --no-speech-spectrum\n  --no-masking\n  --masking-from-band-below\n"
        "  --no-threshold\n"
        "  --no-noise\n  --noise LIST\n  -o, --output FILE\n  --histograms PREFIX\n  --histogram-format F\n"
        "  --format F\n  --meta KEY=VALUE\n  --per-file\n  --require RULE\n  --fail-on-verdict\n  "
        "--judge-incomplete\n"
        "  --sweep signal|noise FROM:TO:STEP\n"
        "  --target STIR:PERCENT --change signal|noise\n  --jobs N\n  -q, --quiet\n  --progress\n"
        "  -h, --help\n  --version\n");
}

// The README's short list under "The command line" names every option as --help
// spells it, and none that korax-cli does not have.
TEST(CliOptionTable, ReadmeListsEveryOption) {
    const std::string readme = read_text(SOURCE_DIR + "/README.md");
    const std::size_t section = readme.find("\n## The command line\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t begin = readme.find("\n```\n", section);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = readme.find("\n```\n", begin + 1);
    ASSERT_NE(end, std::string::npos);
    const std::string list = readme.substr(begin, end - begin);

    for (const CliOption& option : cli_option_table())
        EXPECT_NE(list.find(cli_option_spelling(option)), std::string::npos) << cli_option_spelling(option);
    const std::set<std::string> names = table_names();
    for (const std::string& word : option_words(list)) EXPECT_TRUE(names.count(word)) << word;
}

// Every option name is a token of the fuzzer's dictionary; its tokens that look
// like options are names, "--name=" of an option with a value, "--" or "-".
TEST(CliOptionTable, FuzzDictionaryHoldsEveryOption) {
    std::istringstream dict(read_text(SOURCE_DIR + "/fuzz/cli_options.dict"));
    std::set<std::string> tokens;
    for (std::string line; std::getline(dict, line);) {
        const std::size_t open = line.find("=\"");
        if (line.empty() || line[0] == '#' || open == std::string::npos || line.back() != '"') continue;
        tokens.insert(line.substr(open + 2, line.size() - open - 3));
    }
    const std::set<std::string> names = table_names();
    for (const std::string& name : names) EXPECT_TRUE(tokens.count(name)) << name;

    std::set<std::string> allowed = names;
    allowed.insert({"--", "-"});
    for (const CliOption& option : cli_option_table())
        if (!option.value.empty() && std::string_view(option.name).rfind("--", 0) == 0)
            allowed.insert(std::string(option.name) + "=");
    for (const std::string& token : tokens)
        EXPECT_TRUE(token.rfind('-', 0) != 0 || allowed.count(token)) << token;
}

}  // namespace
}  // namespace korax
