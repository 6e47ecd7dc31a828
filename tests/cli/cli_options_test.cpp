// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace korax {
namespace {

// Pins down how parse_cli_options turns a list of words, without the program name, into CliOptions
// or a UsageError. The first two tests cover defaults and accepted options, the next two cover
// refusals, first by exception type and then by exact message, and the last two cover spellings
// and words that begin with a minus sign. Nearly every command line carries a dummy file "x",
// because a run without a file is itself an error. The files are just names here: the tests look
// at the parsed result and at no file content.
TEST(CliOptions, DefaultsAreTheWindowsDefaults) {
    const CliOptions o = parse_cli_options({"a.csv", "b.csv"});
    // Compared with a default-constructed RunSettings, so a changed default passes here as long as
    // the parser starts from the same one. The next check fixes one default by value: noise is
    // applied.
    EXPECT_EQ(o.settings, RunSettings{});
    EXPECT_TRUE(o.settings.apply_noise);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.csv", "b.csv"}));
    // The output is an optional; empty means that no file was named.
    EXPECT_FALSE(o.output);
}

TEST(CliOptions, EveryOptionReachesTheSettings) {
    const CliOptions o = parse_cli_options({"--crest-factor", "3", "--no-speech-spectrum", "--no-masking",
                                            "--no-threshold", "-o", "r.txt", "--", "-odd.csv"});
    // The setting holds the option's value less 3: "3" becomes 0 here, and further down "9"
    // becomes 6 and "12" becomes 9. A check against the typed number would fail.
    EXPECT_EQ(o.settings.analysis.crest, 0);
    EXPECT_FALSE(o.settings.analysis.apply_speech);
    EXPECT_FALSE(o.settings.analysis.apply_mask);
    EXPECT_FALSE(o.settings.analysis.apply_thresh);
    EXPECT_FALSE(o.settings.analysis.mask_from_band_below);
    EXPECT_EQ(o.output, "r.txt");
    // Needs a command line of its own, since this option and --no-masking exclude each other.
    EXPECT_TRUE(parse_cli_options({"--masking-from-band-below", "x"}).settings.analysis.mask_from_band_below);
    // The "--" ends the options, so "-odd.csv" is a file although it begins with a minus sign. The
    // "--" itself is not kept in the list.
    EXPECT_EQ(o.files, (std::vector<std::string>{"-odd.csv"}));

    EXPECT_EQ(parse_cli_options({"--crest-factor=9", "x"}).settings.analysis.crest, 6);
    EXPECT_EQ(parse_cli_options({"--crest-factor", "12", "x"}).settings.analysis.crest, 9);

    // The list may start with a minus sign, have blanks around a number and use an exponent: " 1.5
    // " is read as 1.5 and "2e1" as 20.
    const CliOptions noise = parse_cli_options({"--noise=-5,0, 1.5 ,2e1,3,4,5", "x"});
    EXPECT_EQ(noise.settings.analysis.noise_levels, (BandValues{-5, 0, 1.5, 20, 3, 4, 5}));
    EXPECT_TRUE(noise.settings.apply_noise);

    // Turning noise off does two things: it clears apply_noise and sets each of the seven levels
    // to -20. Code that reads the levels without looking at the flag therefore gets -20 and not
    // the defaults.
    const CliOptions off = parse_cli_options({"--no-noise", "x"});
    EXPECT_FALSE(off.settings.apply_noise);
    EXPECT_EQ(off.settings.analysis.noise_levels, (BandValues{-20, -20, -20, -20, -20, -20, -20}));

    // --histogram-format is valid just together with --histograms, so both are given. One takes
    // its value from the next word, the other after "=".
    const CliOptions images = parse_cli_options({"--histograms", "out/hall", "--histogram-format=pdf", "x"});
    EXPECT_EQ(images.histogram_prefix, "out/hall");
    EXPECT_TRUE(images.histograms_as_pdf);

    EXPECT_EQ(parse_cli_options({"x"}).jobs, 0u);  // one per core
    EXPECT_EQ(parse_cli_options({"--jobs", "1", "x"}).jobs, 1u);
    EXPECT_EQ(parse_cli_options({"--jobs=12", "x"}).jobs, 12u);
    // The highest count that is accepted; 1025 is refused in the message test below.
    EXPECT_EQ(parse_cli_options({"--jobs", "1024", "x"}).jobs, 1024u);
    // `format` points to an entry of the format table, so the tests compare the entry's name.
    EXPECT_EQ(parse_cli_options({"x"}).format->name, "text");
    EXPECT_FALSE(parse_cli_options({"x"}).per_file);
    EXPECT_EQ(parse_cli_options({"--format", "csv", "x"}).format->name, "csv");
    EXPECT_EQ(parse_cli_options({"--format=json", "x"}).format->name, "json");
    // --per-file goes with the text format, named here or left as the default; with csv or json it
    // is refused.
    const CliOptions per_file = parse_cli_options({"--per-file", "--format", "text", "x"});
    EXPECT_TRUE(per_file.per_file);
    EXPECT_EQ(per_file.format->name, "text");

    // Each key to its field; a value may hold "=" and be empty; a later one replaces an earlier.
    const CliOptions pdf =
        parse_cli_options({"--format", "pdf", "-o", "r.pdf", "--meta", "comment=a=b, c", "--meta",
                           "site=Hall 1", "--meta=operator=", "--meta", "site=Hall 2", "x"});
    EXPECT_EQ(pdf.format->name, "pdf");
    // The index follows the order of the keys as the error messages list them: project is 0, site
    // is 1 and comment is 7. The key ends at the first "=", so "comment=a=b, c" gives "a=b, c".
    // "operator=" gives an empty value, which must equal the untouched entry 5 of this object. The
    // second site replaces "Hall 1".
    ReportDetails details;
    details.values[1] = "Hall 2";
    details.values[7] = "a=b, c";
    EXPECT_EQ(pdf.details, details);

    EXPECT_FALSE(parse_cli_options({"x"}).quiet);
    EXPECT_TRUE(parse_cli_options({"-q", "x"}).quiet);
    EXPECT_TRUE(parse_cli_options({"--quiet", "x"}).quiet);
    EXPECT_FALSE(parse_cli_options({"x"}).progress);
    EXPECT_TRUE(parse_cli_options({"--progress", "x"}).progress);
    // A lone "-" counts as a file, and a repeated one is kept: neither order nor duplicates
    // change.
    EXPECT_EQ(parse_cli_options({"-", "x", "-"}).files, (std::vector<std::string>{"-", "x", "-"}));

    EXPECT_TRUE(parse_cli_options({"x"}).rules.empty());
    const CliOptions rules = parse_cli_options(
        {"--require", "mean>=0.50", "--require=best90.share(0.45)>=90", "--fail-on-verdict", "x"});
    // ASSERT and not EXPECT, because the lines below index both rules and must not run on a
    // shorter list.
    ASSERT_EQ(rules.rules.size(), 2u);
    EXPECT_EQ(rules.rules[0].text, "mean>=0.50");
    // The prefix "best90." selects the set and is left out of the rule's text, which starts at
    // "share".
    EXPECT_EQ(rules.rules[1].set, AcceptanceSet::best90);
    EXPECT_EQ(rules.rules[1].text, "share(0.45)>=90");
    EXPECT_TRUE(rules.fail_on_verdict);
    // A rule alone does not turn on failing by verdict; that needs its own option. The same holds
    // for judge_incomplete in the next check.
    EXPECT_FALSE(parse_cli_options({"--require", "min>=0.45", "x"}).fail_on_verdict);
    EXPECT_FALSE(rules.judge_incomplete);
    EXPECT_TRUE(parse_cli_options({"--require", "min>=0.45", "--judge-incomplete", "x"}).judge_incomplete);
    // Rules are accepted with JSON as well as with text; the message test shows CSV and PDF table
    // options being refused their own way, so this pairing is checked apart.
    EXPECT_EQ(parse_cli_options({"--require", "min>=0.45", "--format", "json", "x"}).rules.size(), 1u);
}

TEST(CliOptions, UsageErrors) {
    // Where "x" stands as a file, the error can't come from a missing one. In {"--format", "x"} it
    // is the option's value instead. The crest factor 6 is refused although the setting may hold
    // 6: that is the stored form of 9. The two command lines with --per-file and a format differ
    // in order too, so the check must not depend on which option comes first.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "x"},
        {"--crest-factor", "6", "x"},
        {"--crest-factor"},
        {"--noise", "1,2,3,4,5,6", "x"},
        {"--noise", "1,2,3,4,5,6,7,8", "x"},
        {"--noise", "1,2,3,4,5,6,60,5", "x"},
        {"--noise", "1,2,3,,5,6,7", "x"},
        {"--noise", "1,2,3,4,5,6,7", "--no-noise", "x"},
        {"--no-masking=1", "x"},
        {},
        {"--no-masking"},
        {"--histograms", "", "x"},
        {"--histograms", "p", "--histogram-format", "svg", "x"},
        {"--histogram-format", "pdf", "x"},
        {"--version=1"},
        {"--format", "CSV", "x"},
        {"--format", "x"},
        {"--per-file=yes", "x"},
        {"--per-file", "--format", "csv", "x"},
        {"--format=json", "--per-file", "x"},
        {"--jobs", "0", "x"},
        {"--jobs", "-2", "x"},
        {"--jobs", "+2", "x"},
        {"--jobs", "2.5", "x"},
        {"--jobs", "", "x"},
        {"--jobs", "99999999999", "x"},
        {"--jobs"},
    };
    for (const auto& args : cases) {
        // Names the command line in a failure, which would otherwise show just the loop's own
        // expression.
        SCOPED_TRACE(::testing::PrintToString(args));
        // Passes for UsageError alone: an exception of an unrelated type fails the check, as does
        // a normal return. The loop then goes on with the next command line.
        EXPECT_THROW(parse_cli_options(args), UsageError);
    }
    // No file is given, yet there is no error: --help is exempt from the check that refuses an
    // empty command line. Words after it are still read, as "--help --bogus" in the next test
    // shows.
    EXPECT_TRUE(parse_cli_options({"--help"}).help);
    // --version stops before the checks that need files, like --help.
    EXPECT_TRUE(parse_cli_options({"--version"}).version);
    // --noise and --no-noise exclude each other, but --version also comes before the checks across
    // options, so this pair gets through.
    EXPECT_TRUE(parse_cli_options({"--no-noise", "--noise=1,2,3,4,5,6,7", "--version"}).version);
    EXPECT_FALSE(parse_cli_options({"--help"}).version);
}

// The words of every usage error, and which one a command line with several
// faults gets: the first in command-line order, then the checks across options.
TEST(CliOptions, UsageErrorMessages) {
    struct Case {
        std::vector<std::string> args;
        // Compared as a whole, so rewording an error means changing it here too. The text also
        // tells apart failures of the same type: "1e3" jobs is not a whole number, while
        // 99999999999 is one and gets the message about the limit of 1024. Likewise an empty noise
        // level is not a number, but "-1e309" is one that lies beyond the range of a double.
        std::string message;
    };
    // Begins with a blank because it is appended directly to the quoted input. The order of the
    // keys is that of ReportDetails::values.
    const std::string pdf_keys =
        " (keys: project, site, client, system, measured, operator, instrument, comment)";
    // Two entries hold the same two faults in both orders: with the bad crest factor first its
    // message wins, with the bad format first the format's does. In the last entry the literal is
    // split before "0.5" because a \x escape takes every hex digit that follows; unsplit, "\xa50"
    // would be read as one escape. The bytes \xc2\x9b are well-formed UTF-8 but encode a control
    // character, so they are expected in escaped form, unlike the accented letters near the end.
    const std::vector<Case> cases = {
        {{"--bogus", "x"}, "unknown option \"--bogus\""},
        {{"--bogus=1", "x"}, "unknown option \"--bogus=1\""},
        {{"--crest", "9", "x"}, "unknown option \"--crest\""},  // no abbreviations
        // "=" only after a long name: the file would be "=r.txt".
        {{"-o=r.txt", "x"},
         "\"-o=r.txt\": a short option takes its value without \"=\" (-or.txt, -o r.txt or --output=r.txt)"},
        {{"-qh", "x"}, "unknown option \"-qh\""},  // no bundled flags
        {{"-qr.txt", "x"}, "unknown option \"-qr.txt\""},
        {{"--o", "r.txt", "x"}, "unknown option \"--o\""},
        {{"--output", "", "x"}, "--output needs a file name, or - for standard output"},
        {{"--output=", "x"}, "--output needs a file name, or - for standard output"},
        {{"--output"}, "--output needs a value"},
        {{"--progress=1", "x"}, "--progress takes no value"},
        {{"-h=1"}, "unknown option \"-h=1\""},
        {{"--help", "--bogus"}, "unknown option \"--bogus\""},
        {{"--crest-factor", "6", "x"}, "--crest-factor must be 3, 9 or 12, not \"6\""},
        {{"--crest-factor=", "x"}, "--crest-factor must be 3, 9 or 12, not \"\""},
        {{"--crest-factor"}, "--crest-factor needs a value"},
        {{"--crest-factor", "5", "--format", "bad", "x"}, "--crest-factor must be 3, 9 or 12, not \"5\""},
        {{"--format", "bad", "--crest-factor", "5", "x"},
         "--format must be text, csv, json or pdf, not \"bad\""},
        {{"--noise", "1,2,3,4,5,6", "x"},
         "--noise needs seven levels, 125 Hz to 8 kHz; got 6 (\"1,2,3,4,5,6\")"},
        {{"--noise", "1,2,3,4,5,6,7,8", "x"},
         "--noise needs seven levels, 125 Hz to 8 kHz, not more (\"1,2,3,4,5,6,7,8\")"},
        {{"--noise", "1,2,3,,5,6,7", "x"}, "--noise: \"\" is not a number (in \"1,2,3,,5,6,7\")"},
        {{"--noise", "1,2,3,-1e309,5,6,7", "x"},
         "--noise: \"-1e309\" is out of range (in \"1,2,3,-1e309,5,6,7\")"},
        {{"--sweep", "signal", "0:1e309:1", "x"},
         "--sweep: 1e309 dB is beyond the 1000 dB an offset may have"},
        {{"--noise", "1,2,3,4,5,6,7", "--no-noise", "x"}, "--noise and --no-noise exclude each other"},
        {{"--no-masking", "--masking-from-band-below", "x"},
         "--masking-from-band-below and --no-masking exclude each other"},
        {{"--masking-from-band-below=yes", "x"}, "--masking-from-band-below takes no value"},
        {{"--no-masking=1", "x"}, "--no-masking takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"--=1", "x"}, "-- takes no value"},
        {{}, "no measurement file given"},
        {{"--"}, "no measurement file given"},
        {{"-o", "", "x"}, "-o needs a file name, or - for standard output"},
        {{"-o"}, "-o needs a value"},
        {{"--histograms", "", "x"}, "--histograms needs a file name prefix"},
        {{"--histograms", "p", "--histogram-format", "svg", "x"},
         "--histogram-format must be png or pdf, not \"svg\""},
        {{"--histogram-format", "pdf", "x"}, "--histogram-format needs --histograms PREFIX"},
        {{"--jobs", "0", "x"}, "--jobs must be a whole number of 1 or more, not \"0\""},
        {{"--jobs", "1e3", "x"}, "--jobs must be a whole number of 1 or more, not \"1e3\""},
        {{"--jobs", "1025", "x"}, "--jobs allows at most 1024 threads, not \"1025\""},
        {{"--jobs", "99999999999", "x"}, "--jobs allows at most 1024 threads, not \"99999999999\""},
        {{"--format", "CSV", "x"}, "--format must be text, csv, json or pdf, not \"CSV\""},
        {{"--per-file", "--format", "csv", "x"},
         "--per-file is for the text report (the JSON document always has per_file)"},
        {{"--jobs", "0", "x"}, "--jobs must be a whole number of 1 or more, not \"0\""},
        {{"--jobs"}, "--jobs needs a value"},
        {{"--sweep", "signal"}, "--sweep needs signal|noise and FROM:TO:STEP"},
        {{"--sweep=signal"}, "--sweep needs signal|noise and FROM:TO:STEP"},
        {{"--sweep"}, "--sweep needs a value"},
        {{"--change", "noise", "x"}, "--change needs --target STIR:PERCENT"},
        {{"--target", "0.5:90", "x"}, "--target needs --change signal or --change noise"},
        {{"--target", "0.5:90", "--change", "signal", "--format", "csv", "x"},
         "--target answers in one line of text or in JSON (--format json)"},
        {{"--target", "0.5:90", "--change", "signal", "--per-file", "x"},
         "--target answers in one line of text or in JSON (--format json)"},
        {{"--require", "mean=>0.5", "x"},
         "--require: \"mean=>0.5\" is not a rule: the comparison must be >=, >, <= or <"},
        {{"--require", "mean>=0.5", "--require", "avg>=0.5", "x"},
         "--require: \"avg>=0.5\" is not a rule: unknown statistic \"avg\": the statistic must be mean, min, "
         "max, "
         "sd, mean-sd or share(X)"},
        {{"--require"}, "--require needs a value"},
        {{"--fail-on-verdict", "x"}, "--fail-on-verdict needs --require RULE"},
        {{"--judge-incomplete", "x"}, "--judge-incomplete needs --require RULE"},
        {{"--fail-on-verdict=1", "x"}, "--fail-on-verdict takes no value"},
        {{"--require", "mean>=0.5", "--format", "csv", "x"},
         "--require gives its verdict in the text report or in JSON, not in CSV"},
        {{"--require", "mean>=0.5", "--sweep", "noise", "-10:0:5", "x"},
         "--require judges the report, not --sweep or --target"},
        {{"--require", "mean>=0.5", "--target", "0.5:90", "--change", "signal", "x"},
         "--require judges the report, not --sweep or --target"},
        {{"--format", "pdf", "x"}, "--format pdf needs -o FILE: a PDF is not written to standard output"},
        {{"--format", "pdf", "-o", "-", "x"},
         "--format pdf needs -o FILE: a PDF is not written to standard output"},
        {{"--format", "pdf", "-o", "r.pdf", "--sweep", "signal", "0:1:1", "x"},
         "--format pdf has no table of level changes (--sweep, --target)"},
        {{"--format", "pdf", "-o", "r.pdf", "--per-file", "x"},
         "--per-file is for the text report (the PDF report always has a table per file)"},
        {{"--format", "pdf", "-o", "r.pdf", "--meta", "site", "x"},
         "--meta needs KEY=VALUE, not \"site\" (keys: project, site, client, system, measured, operator, "
         "instrument, comment)"},
        {{"--format", "pdf", "-o", "r.pdf", "--meta", "Site=Hall", "x"},
         "--meta: unknown key \"Site\" in \"Site=Hall\" (keys: project, site, client, system, measured, "
         "operator, instrument, comment)"},
        {{"--meta", "site=Hall", "x"}, "--meta is for the PDF report (--format pdf)"},
        // What the user typed is quoted with its control characters and the bytes
        // that are not UTF-8 as \xHH, so that each message stays one line and no
        // terminal escape gets through; other non-ASCII text stays as it is.
        {{"--bo\x1b[2Jgus", "x"}, "unknown option \"--bo\\x1B[2Jgus\""},
        {{"-o=r\n.txt", "x"},
         "\"-o=r\\x0A.txt\": a short option takes its value without \"=\" (-or\\x0A.txt, -o r\\x0A.txt or "
         "--output=r\\x0A.txt)"},
        {{"--crest-factor", "9\r", "x"}, "--crest-factor must be 3, 9 or 12, not \"9\\x0D\""},
        {{"--format", "csv\x7f", "x"}, "--format must be text, csv, json or pdf, not \"csv\\x7F\""},
        {{"--noise", "1,2,\x1b,4,5,6,7", "x"},
         "--noise: \"\\x1B\" is not a number (in \"1,2,\\x1B,4,5,6,7\")"},
        {{"--noise", "1,2,3,4,5,6\n", "x"}, "--noise: \"6\\x0A\" is not a number (in \"1,2,3,4,5,6\\x0A\")"},
        {{"--jobs", "\xe9", "x"}, "--jobs must be a whole number of 1 or more, not \"\\xE9\""},
        {{"--histograms", "p", "--histogram-format", "p\xc2\x9bng", "x"},
         "--histogram-format must be png or pdf, not \"p\\xC2\\x9Bng\""},
        {{"--format", "pdf", "-o", "r.pdf", "--meta", "site\nHall", "x"},
         "--meta needs KEY=VALUE, not \"site\\x0AHall\"" + pdf_keys},
        {{"--format", "pdf", "-o", "r.pdf", "--meta", "s\x1bite=Hall\r", "x"},
         "--meta: unknown key \"s\\x1Bite\" in \"s\\x1Bite=Hall\\x0D\"" + pdf_keys},
        {{"--require", "mean>=0.5\r", "x"},
         "--require: \"mean>=0.5\\x0D\" is not a rule: the value after the comparison must be a number"},
        {{"--sweep", "sig\x1bnal", "0:1:1", "x"}, "--sweep must be signal or noise, not \"sig\\x1Bnal\""},
        {{"--sweep", "signal", "0:1\n:1", "x"},
         "--sweep: \"1\\x0A\" is not a number (in FROM:TO:STEP \"0:1\\x0A:1\")"},
        {{"--sweep", "signal", "0:1\n", "x"}, "--sweep needs a range FROM:TO:STEP in dB, not \"0:1\\x0A\""},
        {{"--target", "0.5\x1b:90", "--change", "signal", "x"},
         "--target: STIR \"0.5\\x1B\" is not a number from 0 to 1 (in STIR:PERCENT \"0.5\\x1B:90\")"},
        {{"--target", "0.5:90", "--change", "noise\n", "x"},
         "--change must be signal or noise, not \"noise\\x0A\""},
        // Non-ASCII text that is well-formed UTF-8 is shown as typed.
        {{"--format", "\xc3\xa9t\xc3\xa9", "x"},
         "--format must be text, csv, json or pdf, not \"\xc3\xa9t\xc3\xa9\""},
        {{"--require",
          "mean\xe2\x89\xa5"
          "0.5",
          "x"},
         "--require: \"mean\xe2\x89\xa5"
         "0.5\" is not a rule: the comparison must be >=, >, <= or <"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            parse_cli_options(c.args);
            // Reached just when the parser returned normally. Without it a command line that is
            // wrongly accepted would pass unnoticed, since the comparison sits in the handler.
            ADD_FAILURE() << "no usage error";
        } catch (const UsageError& e) {
            // The expected side is a std::string, so the comparison is by content and not by
            // pointer.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Every spelling of the output file, as GNU programs take it.
TEST(CliOptions, OutputSpellings) {
    struct Case {
        std::vector<std::string> args;
        // Empty stands for standard output, whether "-" was given or the option was left out.
        std::optional<std::string> output;
        std::vector<std::string> files;
    };
    // After "-o" the rest of the word is the value, whatever it looks like: "-o--per-file" names a
    // file "--per-file". A long option is split at its first "=", so "--output=a=b.txt" gives
    // "a=b.txt". A value beginning with "=" is accepted for "-o" as a separate word, while
    // "-o=r.txt" is an error. In the last entry the first "--" ends the options and the second is
    // a file.
    const std::vector<Case> cases = {
        {{"-o", "r.txt", "x"}, "r.txt", {"x"}},
        {{"-or.txt", "x"}, "r.txt", {"x"}},
        {{"--output", "r.txt", "x"}, "r.txt", {"x"}},
        {{"--output=r.txt", "x"}, "r.txt", {"x"}},
        {{"--output=-", "x"}, std::nullopt, {"x"}},
        {{"-o-", "x"}, std::nullopt, {"x"}},
        {{"-o--per-file", "x"}, "--per-file", {"x"}},
        {{"--output=a=b.txt", "x"}, "a=b.txt", {"x"}},
        {{"-o", "=r.txt", "x"}, "=r.txt", {"x"}},
        // After "--" nothing is an option: files named like options are read.
        {{"-o", "r.txt", "--", "-o", "--per-file", "-or.txt", "--output=x"},
         "r.txt",
         {"-o", "--per-file", "-or.txt", "--output=x"}},
        {{"--", "--"}, std::nullopt, {"--"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliOptions o = parse_cli_options(c.args);
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.files, c.files);
        // Two entries contain the word "--per-file", once as the value of -o and once as a file
        // after "--". In neither may it switch the option on.
        EXPECT_FALSE(o.per_file);
    }
}

// What stays a value or a file although it begins with a minus sign.
TEST(CliOptions, ValuesAndFilesThatLookLikeOptions) {
    // An option that needs a value takes the next word even if it starts with a minus sign, so
    // "-5,0,..." is not looked up as an option.
    EXPECT_EQ(parse_cli_options({"--noise", "-5,0,1,2,3,4,5", "x"}).settings.analysis.noise_levels,
              (BandValues{-5, 0, 1, 2, 3, 4, 5}));
    // The same rule applies to a word that is a real option: "--help" becomes the file name here.
    EXPECT_EQ(parse_cli_options({"-o", "--help", "x"}).output, "--help");
    // The one value of -o with a special meaning: it leaves the output empty instead of naming a
    // file "-".
    EXPECT_EQ(parse_cli_options({"-o", "-", "x"}).output, std::nullopt);
    EXPECT_EQ(parse_cli_options({"--histograms=-p", "x"}).histogram_prefix, "-p");
    // Files before and after "--" end up in one list in the order typed, and "-" stays in it as it
    // was given.
    EXPECT_EQ(parse_cli_options({"x", "--", "--help", "-"}).files,
              (std::vector<std::string>{"x", "--help", "-"}));
    // The last of a repeated option counts.
    EXPECT_EQ(parse_cli_options({"--format", "csv", "--format", "json", "x"}).format->name, "json");
    // The two spellings count as the same option. The later 9 wins and is stored as 6; had the
    // first one counted, the result would be 0.
    EXPECT_EQ(parse_cli_options({"--crest-factor", "3", "--crest-factor=9", "x"}).settings.analysis.crest, 6);
}

}  // namespace
}  // namespace korax
