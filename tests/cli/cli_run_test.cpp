// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "test_files.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <nlohmann/json.hpp>

#include "cli/batch_run.h"
#include "platform/platform.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

// Runs the built command-line program as a child process and checks what a user sees of it: exit
// status, standard output, standard error and the files left behind. The fixture gives a test its
// own scratch folder, and its run() sends both streams to files there and reads them back as
// strings. Most tests are tables of cases: a loop starts the program for one row and compares the
// result with that row. Cases of one test share the fixture's folder, so a file left by one is
// still there for the next unless the loop removes or rewrites it. Expected texts are mostly
// spelled out, while some are taken from a second run or from calling the report functions
// directly.
const std::string DATA = std::string(KORAX_TEST_DATA_DIR) + "/cli/";

// What one finished process left behind. The streams are held as strings, so a result stays valid
// when a later run reuses the same capture files.
struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& path) { return test::read_file(path); }

// GoogleTest builds a new fixture object for each TEST_F, so a test starts with its own scratch
// folder, whatever other tests wrote.
class CliProcess : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-cli"};

    // Standard output goes to `stdout_to` if given (such as /dev/full), else to a file read back.
    CliRun run(const std::vector<std::string>& args, const fs::path& stdout_to = {}) {
        // Both capture files have fixed names in the scratch folder. That works because run()
        // waits for the exit status and reads them back before it returns; two runs at the same
        // time in one fixture would share them.
        const fs::path out = stdout_to.empty() ? dir / "stdout" : stdout_to, err = dir / "stderr";
        const int status = platform::run_process(KORAX_CLI_PATH, args, out, err);
        // With stdout_to given, out is left empty whatever the program wrote: a device such as
        // /dev/full has nothing to read back.
        return {status, stdout_to.empty() ? slurp(out) : "", text_lines(slurp(err))};
    }

    // Standard error stays a text stream, which ends its lines with CR LF on
    // Windows; the messages are compared as lines.
    static std::string text_lines(std::string text) {
#ifdef _WIN32
        // Each pass erases just the CR at the match and keeps the LF, so "a\r\n" becomes "a\n".
        // The search starts again from the beginning, so "\r\r\n" loses both CRs. It ends because
        // every pass makes the text one character shorter.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
#endif
        return text;
    }

    // Creates or overwrites a file in the scratch folder and returns its full path, ready to be
    // used as an argument.
    std::string write_file(const std::string& name, const std::string& text) {
        // Binary mode keeps "\n" a single byte on Windows, so tests that count lines or compare
        // bytes see what they wrote. The unnamed stream is closed at the end of this statement, so
        // the file is complete before the program is started on it.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

// True if a whole line equals the given one, leading spaces included. The newline put in front
// lets the first line match as well: "Files:\n" is searched as "\nFiles:\n". A last line without
// its newline does not count.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Pins down the exit statuses: 0 for success, 1 for a file that cannot be opened or read as
// measurements, 2 for a usage error and 3 for a verdict that is no PASS when --fail-on-verdict is
// given. A change to any of them shows up here first.
TEST_F(CliProcess, ExitStatusAndStreams) {
    const std::string good = DATA + "point_a.csv";
    // The first row is valid and the second has a word where the key belongs, which is why the
    // expected message points at "bad.csv:2".
    const std::string bad = write_file("bad.csv", "1,0.5,60\nBand,0.5,60\n");
    const std::string short_file = write_file("short.csv", "1,0.5,60\n");  // no complete test point
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* err_contains;  // nullptr: standard error stays empty
    };
    // The large --jobs values guard against narrowing before the range check: 65537 would turn
    // into 1 in sixteen bits, 2147483648 is one more than a signed 32-bit integer holds, and
    // 4294967296 would turn into 0 in thirty-two bits. All of them must be refused by their real
    // value, while 1024 itself is still accepted.
    const Case cases[] = {
        {"report", {good}, 0, nullptr},
        {"help", {"--help"}, 0, nullptr},
        {"missing file", {good, (dir / "none.csv").string()}, 1, "none.csv: cannot be opened"},
        {"bad key", {good, bad}, 1, "bad.csv:2: key \"Band\" is not a number"},
        {"unknown option", {"--bogus", good}, 2, "unknown option \"--bogus\""},
        {"crest factor 6", {"--crest-factor", "6", good}, 2, "3, 9 or 12"},
        {"six noise levels", {"--noise", "1,2,3,4,5,6", good}, 2, "seven"},
        {"noise and no noise", {"--no-noise", "--noise=1,2,3,4,5,6,7", good}, 2, "exclude each other"},
        {"no file", {}, 2, "no measurement file"},
        // More threads than cores: oneTBB says nothing of its own on standard error.
        {"jobs 1024", {"--jobs", "1024", good}, 0, nullptr},
        {"jobs 1024 on a sweep", {"--jobs", "1024", "--sweep", "noise", "-10:0:5", good}, 0, nullptr},
        {"jobs 1025", {"--jobs", "1025", good}, 2, "--jobs allows at most 1024 threads"},
        {"jobs 65537", {"--jobs", "65537", good}, 2, "--jobs allows at most 1024 threads"},
        {"jobs 2^31", {"--jobs", "2147483648", good}, 2, "--jobs allows at most 1024 threads"},
        {"jobs 2^32", {"--jobs", "4294967296", good}, 2, "--jobs allows at most 1024 threads"},
        {"sweep", {"--sweep", "noise", "-10:0:5", good}, 0, nullptr},
        {"target", {"--target", "0.5:90", "--change", "signal", good}, 0, nullptr},
        {"sweep range upside down", {"--sweep", "noise", "0:-10:1", good}, 2, "FROM must not be above TO"},
        // A verdict is a result; a FAIL exits 3 only when asked to.
        {"rule met", {"--require", "mean<0.5", good}, 0, nullptr},
        {"rule not met", {"--require", "mean>=0.5", good}, 0, nullptr},
        {"PASS with --fail-on-verdict", {"--fail-on-verdict", "--require", "mean<0.5", good}, 0, nullptr},
        {"FAIL with --fail-on-verdict", {"--fail-on-verdict", "--require", "mean>=0.5", good}, 3, nullptr},
        {"FAIL in JSON",
         {"--format", "json", "--fail-on-verdict", "--require", "mean>=0.5", good},
         3,
         nullptr},
        {"no test point meets no rule",
         {"-q", "--fail-on-verdict", "--require", "mean<1", short_file},
         3,
         nullptr},
        {"bad rule",
         {"--require", "mean>=0.5", "--require", "mean=0.5", good},
         2,
         "\"mean=0.5\" is not a rule"},
        {"noise change without noise",
         {"--no-noise", "--target", "0.5:90", "--change", "noise", good},
         2,
         "--change noise changes nothing with --no-noise"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure below. The checks in the loop are EXPECT, so one
        // failing row does not hide the rows after it.
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.err_contains) {
            EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
            // The first newline must also be the last character, so the message is exactly one
            // line. For an empty string both sides come out as npos; it is the check above, for
            // the expected words, that fails when nothing was printed.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
            // A run that fails with a message must not leave part of a report on standard output,
            // where a pipe would take it for a result.
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.err, "");
            // This also covers the rows with status 3: a verdict that fails still prints its
            // report, and the status alone tells the difference.
            EXPECT_FALSE(r.out.empty());
        }
    }
}

// Four spellings of the output option must lead to the same file: short and long, with the value
// as a separate argument or attached to the option.
TEST_F(CliProcess, OutputFileHoldsTheSameBytesAsStandardOutput) {
    const std::vector<std::string> files = {DATA + "point_a.csv", DATA + "point_m.csv"};
    const CliRun to_stdout = run(files);
    const fs::path report = dir / "report.txt";
    // The first entry has to name its type, since the loop takes the element type from it; the
    // braced entries after it are then converted to that type.
    for (const std::vector<std::string>& output : {std::vector<std::string>{"-o", report.string()},
                                                   {"-o" + report.string()},
                                                   {"--output", report.string()},
                                                   {"--output=" + report.string()}}) {
        SCOPED_TRACE(output[0]);
        // Without this the report of the previous spelling would still be there, and a spelling
        // that wrote nothing would pass the comparison.
        fs::remove(report);
        std::vector<std::string> args = output;
        args.insert(args.end(), files.begin(), files.end());
        const CliRun to_file = run(args);
        EXPECT_EQ(to_file.status, 0);
        EXPECT_EQ(to_file.out, "");
        EXPECT_EQ(slurp(report), to_stdout.out);
    }

    // The report is the builder's text, byte for byte.
    const CliOptions options = parse_cli_options(files);
    // Takes the same steps in this process: the arguments, without a program name, become options,
    // the options an analysis, and the analysis a report whose lines are joined to text. A byte
    // added or changed on the way to standard output would show here.
    EXPECT_EQ(to_stdout.out, report_text(batch_report(batch_analysis(options), options).lines));
}

// The rules' block follows the report (and the per-file summaries) unchanged.
// point_m's mean STIr of 0.32997 is printed 0.330 and so meets mean>=0.33.
TEST_F(CliProcess, TheVerdictFollowsTheReport) {
    const std::vector<std::string> files = {DATA + "point_a.csv", DATA + "point_m.csv"};
    // In the expected block the rule "best90.max<=0.330" is split in two: the rule "max<=0.330"
    // and the set "best90". A rule without such a prefix is listed under "all".
    const std::vector<std::string> rules = {"--require",         "mean>=0.33", "--require",
                                            "best90.max<=0.330", "--require",  "share(0.3)>=100"};
    // Both inserts go to the front, so the later one ends up first. args({"--per-file"}, rules)
    // gives the files, then the rules, then --per-file; the test thus also relies on options being
    // accepted after file names.
    const auto args = [&](std::vector<std::string> front, const std::vector<std::string>& more) {
        front.insert(front.end(), more.begin(), more.end());
        front.insert(front.end(), files.begin(), files.end());
        return front;
    };
    const std::string head =
        "Acceptance:\n"
        "Rules are judged on the values as printed: STIr to three decimals, shares to one.\n";
    // One unmet rule is enough for FAIL. The mean over both files prints as 0.329, below 0.33,
    // while the largest value of 0.330 just meets its bound and all test points reach 0.3.
    const std::string whole_run =
        "  mean>=0.33       all     0.329  not met\n"
        "  max<=0.330       best90  0.330  met\n"
        "  share(0.3)>=100  all     100.0  met\n"
        "Verdict: FAIL\n";
    const CliRun plain = run(files);
    const CliRun judged = run(args({}, rules));
    // The verdict is FAIL, yet the status stays 0 because --fail-on-verdict is not given.
    EXPECT_EQ(judged.status, 0);
    EXPECT_EQ(judged.out, plain.out + head + whole_run);

    const CliRun per_file = run(args({"--per-file"}, rules));
    // The heading is printed once, then a block for each file, then the block of the whole run
    // unchanged under "All files:". The verdicts are independent: the first file fails with 0.329
    // and the second passes with 0.330, and the run as a whole still fails.
    EXPECT_EQ(per_file.out, run(args({"--per-file"}, {})).out + head + "File 1 of 2: " + files[0] +
                                "\n"
                                "  mean>=0.33       all     0.329  not met\n"
                                "  max<=0.330       best90  0.329  met\n"
                                "  share(0.3)>=100  all     100.0  met\n"
                                "  Verdict for this file: FAIL\n"
                                "File 2 of 2: " +
                                files[1] +
                                "\n"
                                "  mean>=0.33       all     0.330  met\n"
                                "  max<=0.330       best90  0.330  met\n"
                                "  share(0.3)>=100  all     100.0  met\n"
                                "  Verdict for this file: PASS\n"
                                "All files:\n" +
                                whole_run);
}

// A test point with an empty field is analysed as ever, but keeps a PASS back
// while a judged set holds it, unless --judge-incomplete asks to judge it as
// analysed. hall.csv: nine of point_a (STIr 0.329), then one of STIr 0.173
// whose last level (line 70) is empty, which the best 90 % leave out.
TEST_F(CliProcess, AnIncompleteTestPointIsNoPass) {
    const std::string point_a = slurp(DATA + "point_a.csv");
    std::string text;
    for (int i = 0; i < 9; ++i) text += point_a;
    text += "1,0.05,60\n2,0.05,60\n3,0.05,60\n4,0.05,60\n5,0.05,60\n6,0.05,60\n7,0.05,\n";
    const std::string hall = write_file("hall.csv", text);
    const std::string note =
        "Incomplete: 1 of the test points judged has an empty field, analysed as no value: " + hall + ":70\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string tail;  // the block's end: after the rule's line
        int status;        // with --fail-on-verdict
    };
    // The mean rule is met by the numbers, (9 x 0.329 + 0.173) / 10 = 0.313, and is still held
    // back as INCOMPLETE. The best 90 % are nine of the ten test points, so the incomplete one is
    // not judged there and no note appears. The min rule sees 0.173 and fails, and FAIL takes
    // precedence over INCOMPLETE.
    const Case cases[] = {
        {"in the judged set", {"--require", "mean>=0.3"}, note + "Verdict: INCOMPLETE\n", 3},
        {"outside the best 90 % for a best90 rule", {"--require", "best90.min>=0.3"}, "Verdict: PASS\n", 0},
        {"judged as analysed",
         {"--judge-incomplete", "--require", "mean>=0.3"},
         note + "Verdict: PASS (incomplete test points judged as analysed)\n",
         0},
        {"a failing rule", {"--require", "min>=0.3"}, note + "Verdict: FAIL\n", 3},
    };
    // The report without any rule is the baseline: adding rules may append a block but must not
    // alter a byte before it.
    const std::string report = run({"-q", hall}).out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        // Silences the reader's note on the empty field, so that standard error can be required to
        // be empty below.
        args.insert(args.begin(), "-q");
        args.push_back(hall);
        const CliRun judged = run(args);
        EXPECT_EQ(judged.status, 0);
        EXPECT_EQ(judged.err, "");
        // This has to stop the test on failure: the message of the next check cuts the output at
        // report.size(), which throws if the output is shorter than the report.
        ASSERT_TRUE(judged.out.starts_with(report + "Acceptance:\n")) << "the analysis as without rules";
        EXPECT_TRUE(judged.out.ends_with(c.tail)) << judged.out.substr(report.size());
        // From here on the same argument list grows at the front, so the run below and the JSON
        // run judge the same file by the same rules as the first one.
        args.insert(args.begin(), "--fail-on-verdict");
        EXPECT_EQ(run(args).status, c.status);

        args.insert(args.begin(), {"--format", "json"});
        const CliRun json = run(args);
        // The output format must not change the exit status.
        EXPECT_EQ(json.status, c.status);
        const nlohmann::json verdict = nlohmann::json::parse(json.out)["verdict"];
        // JSON has a plain true or false here: an INCOMPLETE verdict counts as not passed, just as
        // it gives status 3.
        EXPECT_EQ(verdict["pass"], c.status == 0);
        // The "incomplete" object goes with the note in the text report. It is there even when
        // --judge-incomplete turns the verdict into a PASS, and missing when the judged set leaves
        // the incomplete test point out.
        if (c.tail.starts_with(note)) {
            EXPECT_EQ(verdict["incomplete"]["test_points"], 1);
            EXPECT_EQ(verdict["incomplete"]["first"][0]["line"], 70);
        } else {
            EXPECT_FALSE(verdict.contains("incomplete"));
        }
    }
}

// Writing a report or an image over a measurement file would destroy it: refused
// before anything is read or written, whatever path or link names it.
TEST_F(CliProcess, AnOutputThatIsAnInputFileIsAUsageError) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: symbolic links";
#else
    const std::string measurement = test::read_file(DATA + "point_a.csv");
    const std::string same = write_file("same.csv", measurement);
    // A measurement under the name an image would get: the prefix "hall" plus "-all.png". It lets
    // --histograms run into an input file without -o being involved.
    const std::string image = write_file("hall-all.png", measurement);
    // The link's target is relative and is resolved from the link's own folder, so it leads to
    // same.csv whatever the working folder is.
    fs::create_symlink("same.csv", dir / "link.csv");
    // A hard link is a second name of equal rank, and resolving paths does not lead from one to
    // the other. Just the identity of the file itself shows that they are the same.
    fs::create_hard_link(same, dir / "hard.csv");
    const std::string other = DATA + "point_m.csv";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err_contains;
    };
    // The first row checks how the message names both sides; the others check that each way of
    // reaching the file is recognised, including an input that is not the first one.
    const Case cases[] = {
        {"same path", {"-o", same, same}, "-o " + same + " is the input file " + same},
        {"second input", {"-o", same, other, same}, "is the input file"},
        {"other spelling", {"-o", (dir / "." / "same.csv").string(), same}, "is the input file"},
        {"through a link", {"-o", (dir / "link.csv").string(), same}, "is the input file"},
        {"hard link", {"-o", (dir / "hard.csv").string(), same}, "is the input file"},
        {"histogram image", {"--histograms", (dir / "hall").string(), image}, "--histograms would write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was read or written"), std::string::npos) << r.err;
        // The contents are compared after each case, since an error message alone would not prove
        // that the file was left as it was.
        EXPECT_EQ(test::read_file(same), measurement);
        EXPECT_EQ(test::read_file(image), measurement);
    }
    // A file moved into place over the link would have left a regular file here, with same.csv
    // itself unchanged.
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
#endif
}

// A full disk, a device without room and a missing folder: exit status 1 and one
// line naming what could not be written and why.
TEST_F(CliProcess, OutputsThatCannotBeWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: /dev/full";
#else
    const std::string a = DATA + "point_a.csv";
    const std::string missing = (dir / "none" / "report.txt").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        fs::path stdout_to;
        std::string err;
    };
    // An empty stdout_to lets run() capture standard output as usual; "/dev/full" makes it a
    // device that accepts opening and fails on writing with "No space left on device". The help
    // text goes through the same check as a report.
    const Case cases[] = {
        {"standard output on a full disk",
         {a},
         "/dev/full",
         "korax-cli: cannot write standard output (No space left on device)\n"},
        {"-o - on a full disk",
         {"-o", "-", a},
         "/dev/full",
         "korax-cli: cannot write standard output (No space left on device)\n"},
        {"help on a full disk",
         {"--help"},
         "/dev/full",
         "korax-cli: cannot write standard output (No space left on device)\n"},
        {"-o /dev/full",
         {"-o", "/dev/full", a},
         {},
         "korax-cli: cannot write /dev/full (No space left on device)\n"},
        {"missing folder",
         {"-o", missing, a},
         {},
         "korax-cli: cannot write " + missing + " (No such file or directory)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args, c.stdout_to);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // Tells something for the cases with -o, whose standard output is captured: a report that
        // cannot go to its file must not turn up there instead.
        EXPECT_EQ(r.out, "");
    }
    // The program must not create the missing folder on its own.
    EXPECT_FALSE(fs::exists(dir / "none"));

    // As the value of -o, "-" means standard output, so the bytes must equal those of a run
    // without -o.
    const CliRun dash = run({"-o", "-", a});
    EXPECT_EQ(dash.status, 0);
    EXPECT_EQ(dash.out, run({a}).out);
#endif
}

// File names in the reader's errors and notes and in output errors are shown
// with their control characters and the bytes that are not UTF-8 as \xHH: each
// message one line, and no escape sequence reaches the terminal.
TEST_F(CliProcess, FileNamesInMessagesAreShownEscaped) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows allows no control characters in file names";
#else
    const std::string a = DATA + "point_a.csv";
    const std::string shown_dir = dir.path().string() + "/";
    const std::string red = write_file("red\x1b[31m.csv", "1,0.5,60\nBand,0.5,60\n");
    const std::string latin1 = write_file("caf\xe9.csv", test::read_file(a) + "8,0.5,60\n");
    const std::string two_lines = write_file("two\nlines\r.csv", test::read_file(a));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The expected texts contain a real backslash, x and two capital hexadecimal digits where the
    // name holds the raw byte. In the histogram case the literal is split after \x1b, because a
    // hexadecimal escape takes in all hexadecimal digits that follow and "f" is one of them.
    const std::vector<Case> cases = {
        {"missing input",
         {a, shown_dir + "no\x1b]0;title\x07.csv"},
         1,
         "korax-cli: " + shown_dir +
             "no\\x1B]0;title\\x07.csv: cannot be opened (No such file or directory)\n"},
        {"bad row",
         {red},
         1,
         "korax-cli: " + shown_dir + "red\\x1B[31m.csv:2: key \"Band\" is not a number\n"},
        {"note",
         {latin1},
         0,
         "korax-cli: " + shown_dir +
             "caf\\xE9.csv: 1 row after the last complete test point was not used (line 8)\n"},
        {"output in a missing folder",
         {"-o", shown_dir + "no\nfolder/r\r.txt", a},
         1,
         "korax-cli: cannot write " + shown_dir + "no\\x0Afolder/r\\x0D.txt (No such file or directory)\n"},
        {"output onto an input",
         {"-o", two_lines, two_lines},
         2,
         "korax-cli: -o " + shown_dir + "two\\x0Alines\\x0D.csv is the input file " + shown_dir +
             "two\\x0Alines\\x0D.csv; nothing was read or written (see korax-cli --help)\n"},
#ifdef KORAX_CLI_HISTOGRAMS
        {"histogram in a missing folder",
         {"--histograms",
          shown_dir + "no\x1b"
                      "folder/h",
          a},
         1,
         "korax-cli: cannot write " + shown_dir + "no\\x1Bfolder/h-all.png (No such file or directory)\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
#endif
}

// A file-size limit (ulimit -f) is a write error naming the file, where its
// signal would end the program without a word and leave a temporary file.
TEST_F(CliProcess, AFileSizeLimitIsAnErrorNamingTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file size limit";
#else
    const std::vector<std::string> files = {DATA + "point_a.csv", DATA + "point_m.csv"};
    const std::string export_file = (dir / "t.csv").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // The two ways out differ: -o names a file that must not exist after the failure, while
    // standard output is already open and can just report the error.
    const Case cases[] = {
        {"CSV export to -o", {"--format", "csv", "-o", export_file}, "cannot write " + export_file},
        {"report on standard output", {}, "cannot write standard output"},
    };
    // The limit holds for every regular file the program writes, the captured standard error
    // included, so it must leave room for the message itself.
    constexpr rlim_t LIMIT_BYTES = 512;  // less than either output, more than the message
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), files.begin(), files.end());
        // Set for the program as a shell's ulimit -f would: its signal at its default action.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limit = before;
        // Lowers the soft limit alone. The hard limit stays as it was, so the old value can be set
        // again below without special rights.
        limit.rlim_cur = LIMIT_BYTES;
        // An ignored signal stays ignored in a program started from here, which would hide whether
        // the program deals with SIGXFSZ itself. With the default action set, an unhandled signal
        // ends the child.
        const auto handler_before = std::signal(SIGXFSZ, SIG_DFL);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const CliRun r = run(args);
        // Limit and signal action are put back before anything is checked. Until then they hold
        // for the test process too, and a large write by it would end the whole test run.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler_before);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "korax-cli: " + c.err + " (File too large)\n");
        EXPECT_FALSE(fs::exists(export_file));
        // The program's temporary files carry ".korax-" in their names; one found here would mean
        // that the failed write was not cleaned up.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".korax-"), std::string::npos) << entry.path();
    }
#endif
}

// Compares whole lines of real reports with worked figures, so a changed column width fails as
// well as a changed number.
TEST_F(CliProcess, WorkedTestPointsThroughRealFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    const std::string a = DATA + "point_a.csv", m = DATA + "point_m.csv";
    // The masking options act on single bands. For the M file, taking the factor from the band
    // below moves the second figure from 0.388 to 0.107, the fourth from 0.451 to 0.447 and the
    // fifth from 0.338 to 0.337, and the mean from 0.330 to 0.328. Without masking the mean rises
    // to 0.336. Case B uses point_a.csv again with a crest factor of 3 and the other influences
    // switched off.
    const Case cases[] = {
        {"A",
         {a},
         {"Files:", "  - " + a, "Min     = 0.329", "Mean    =  74.1 dB(Z) /  69.8 dB(A)",
          "Signal level in dB (mean):      63.5   69.5   71.0   63.0   53.0   41.0   27.0",
          "                            0.409  0.505  0.494  0.451  0.338  0.131  0.000"}},
        {"M",
         {m},
         {"Mean    = 0.330 (SD=0.000)", "Mean    =  93.6 dB(Z) /  78.1 dB(A)",
          "                            0.547  0.388  0.493  0.451  0.338  0.131  0.000"}},
        {"M without masking",
         {"--no-masking", m},
         {"Masking:                              No", "Mean    = 0.336 (SD=0.000)"}},
        {"M, masking factor from the band below",
         {"--masking-from-band-below", m},
         {"Masking:                              Yes", "Masking from band below:              Yes",
          "Mean    = 0.328 (SD=0.000)",
          "                            0.547  0.107  0.493  0.447  0.337  0.131  0.000"}},
        {"B",
         {"--crest-factor", "3", "--no-speech-spectrum", "--no-masking", "--no-threshold", "--no-noise", a},
         {"Crest factor:                         3 dB",
          "Noise included:                       No (–20 dB input)", "Mean    = 0.649 (SD=0.000)",
          "Mean    =  84.6 dB(Z) /  82.1 dB(A)", "          -11.5 dB(Z) / -13.0 dB(A)",
          "                            0.547  0.594  0.613  0.639  0.664  0.680  0.695"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(c.args);
        // Stops at a failed run and shows its message, as comparing lines with a missing report
        // would just add noise.
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& line : c.lines) EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
    }
}

// Six rows are one short of a test point. That is not an error: the status is 0, the report
// shrinks to one sentence, and the reason for this file goes to standard error.
TEST_F(CliProcess, NoTestPointGivesTheOneLineReport) {
    const std::string six_rows =
        write_file("six.csv", "1,0.5,60\n2,0.5,60\n3,0.5,60\n4,0.5,60\n5,0.5,60\n6,0.5,60\n");
    const CliRun r = run({six_rows});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No complete test point (seven rows) was found in the chosen files.\n");
    EXPECT_EQ(r.err,
              "korax-cli: " + six_rows + ": no complete test point (6 rows; a test point has seven)\n");
}

// What was read but not used or filled in goes to standard error, never into the
// report, one line per file and kind; --quiet silences it; the status stays 0.
TEST_F(CliProcess, NotesOnWhatWasNotUsed) {
    const std::string a = DATA + "point_a.csv";
    const std::string extra = write_file("extra.csv", test::read_file(a) + "\n8,0.5,60\n9,0.5,60\n");
    const std::string empty =
        write_file("empty.csv", "1,0.5,\n2,,60\n3\n4,0.5,60\n5,0.5,60\n6,0.5,60\n7,0.5,60\n");
    const std::string reference = run({a, a, a}).out;
    const std::string quiet = run({"--quiet", a, a, a}).out;

    const CliRun r = run({extra, empty, a});
    EXPECT_EQ(r.status, 0);
    // The notes follow the order of the files on the command line, and the third file, which has
    // nothing to report, adds no line.
    EXPECT_EQ(r.err, "korax-cli: " + extra +
                         ": 2 rows after the last complete test point were not used (lines 9-10)\n" +
                         "korax-cli: " + empty +
                         ": 4 empty fields, first at line 1 (SPL), analysed as no value (NaN)\n");
    EXPECT_EQ(r.out.find("were not used"), std::string::npos);
    EXPECT_EQ(r.out.find("empty field"), std::string::npos);
    const CliRun silent = run({"-q", extra, empty, a});
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.err, "");
    EXPECT_EQ(silent.out, r.out);
    // With nothing to note, --quiet must make no difference to the report.
    EXPECT_EQ(quiet, reference);
}

// A lone "-" is standard input, listed as "-" in the report.
TEST_F(CliProcess, ADashIsStandardInput) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a shell's redirections";
#else
    const std::string a = DATA + "point_a.csv";
    const fs::path out = dir / "out.txt", err = dir / "err.txt";
    // The same measurement is read twice, once through standard input and once by its path, so the
    // expected report can be taken from an ordinary run with the file given twice.
    const std::string command =
        std::string(KORAX_CLI_PATH) + " - " + a + " < " + a + " > " + out.string() + " 2> " + err.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(slurp(err), "");
    // The report of the file twice, with "-" first in both Files lists.
    std::string expected = run({a, a}).out;
    const std::string listed = "Files:\n  - " + a + "\n";
    // Just the entry right after "Files:" is replaced; the second entry keeps its path. The search
    // goes on from the place of the replacement, which no longer matches, so the loop moves
    // forward to the next list.
    for (std::size_t at = 0; (at = expected.find(listed, at)) != std::string::npos;) {
        expected.replace(at, listed.size(), "Files:\n  - -\n");
    }
    EXPECT_EQ(slurp(out), expected);
#endif
}

// Standard input and output are files too: a report written over the file read
// through standard input, or appended to a measurement by the shell, and two
// outputs onto one file. Each a usage error before anything is written.
TEST_F(CliProcess, StandardStreamsAndOutputsThatMeetAreUsageErrors) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a shell's redirections and /proc";
#else
    const std::string measurement = test::read_file(DATA + "point_a.csv");
    const char* const nothing = "; nothing was read or written (see korax-cli --help)\n";
    struct Case {
        const char* name;
        std::string command;                   // after "cd DIR && korax-cli ", in the folder of d.csv
        std::string err;                       // the line before `nothing`
        std::vector<std::string> files_after;  // besides d.csv: what the shell made
    };
    // The shell opens its redirections before the program starts. That is why ">>" is used on
    // d.csv, which ">" would have emptied already, and why r-all.png exists, empty, in the last
    // case. In the two cases of -o and an image neither file exists yet, so they must be
    // recognised as the same by name, even when one is spelt with "./".
    const std::vector<Case> cases = {
        {"-o onto standard input", "-o d.csv - < d.csv", "-o d.csv is the input file - (standard input)", {}},
        {"-o through /proc",
         "-o /proc/self/fd/0 - < d.csv",
         "-o /proc/self/fd/0 is the input file - (standard input)",
         {}},
        {"standard output appended to an input",
         "d.csv >> d.csv",
         "standard output is the input file d.csv",
         {}},
        {"standard output appended to standard input",
         "- < d.csv >> d.csv",
         "standard output is the input file - (standard input)",
         {}},
        {"-o onto a histogram image",
         "-o r-all.png --histograms r d.csv",
         "-o r-all.png and --histograms (r-all.png) name the same file",
         {}},
        {"-o onto a histogram image, spelt otherwise",
         "-o ./r-best90.png --histograms r d.csv",
         "-o ./r-best90.png and --histograms (r-best90.png) name the same file",
         {}},
        {"standard output onto a histogram image",
         "--histograms r d.csv > r-all.png",
         "standard output and --histograms (r-all.png) name the same file",
         {"r-all.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case holds nothing but d.csv at first, so whatever else is found
        // later was made by this command.
        const test::ScratchDir here("streams");
        test::write_file(here / "d.csv", measurement);
        // Standard error goes to the fixture's folder, outside the one that is listed below.
        const fs::path err = dir / "err.txt";
        // Changing the folder first lets the commands use short relative names, which the messages
        // must then repeat as they were typed.
        const std::string command = "cd '" + here.path().string() + "' && " + KORAX_CLI_PATH + " " +
                                    c.command + " 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status here, not an exit code. The code can be taken from it
        // only if the process ended normally, so the test stops otherwise.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(slurp(err), "korax-cli: " + c.err + nothing);
        EXPECT_EQ(test::read_file(here / "d.csv"), measurement);
        std::vector<std::string> made;
        for (const fs::directory_entry& entry : fs::directory_iterator(here.path())) {
            if (entry.path().filename() != "d.csv") made.push_back(entry.path().filename().string());
        }
        // No case expects more than one additional file, so the unspecified order of a directory
        // listing does not matter.
        EXPECT_EQ(made, c.files_after);
        if (!made.empty()) {
            // The shell made this file empty, and it must stay so: the program refused before
            // writing its report to it.
            EXPECT_EQ(test::read_file(here / made[0]), "");
        }
    }

    // A pipe or a device on either side is no file to lose.
    const std::string a = DATA + "point_a.csv";
    // Three commands joined by &&: a file read through standard input with a device as output, a
    // pipe as input, and a pipe as output. None of them may be taken for an output that meets an
    // input.
    const std::string fine = std::string(KORAX_CLI_PATH) + " - < " + a + " > /dev/null && cat " + a + " | " +
                             KORAX_CLI_PATH + " - > /dev/null && " + KORAX_CLI_PATH + " " + a +
                             " | cat > /dev/null";
    EXPECT_EQ(std::system(fine.c_str()), 0);
#endif
}

// Version number and licence text are written out here and the help is kept in a file, so a change
// to either in the program needs the same change on this side.
TEST_F(CliProcess, VersionAsGnuProgramsWriteItAndTheHelpIsTheGoldenText) {
    // The version line first and alone, for scripts that read it; then the
    // copyright and the licence.
    const std::string written =
        "korax-cli 1.08\n"
        "Copyright (C) 2026 KORAX developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    const CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, written);
    EXPECT_EQ(version.err, "");
    // Nothing else on the line is looked at, not even a missing file.
    EXPECT_EQ(run({"--version", (dir / "none.csv").string()}).out, written);

    // The man page is made from this text: it stays as the golden copy has it.
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, test::read_file(KORAX_TEST_DATA_DIR "/cli/help.txt"));
    EXPECT_EQ(help.err, "");
}

#ifdef KORAX_CLI_HISTOGRAMS
// Width and height from a PNG's IHDR chunk.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
    // Reads four bytes, the highest first. For a height of 1000 the bytes are 00 00 03 E8, so v
    // goes 0, 0, 3 and 3 x 256 + 232 = 1000. The cast matters where char is signed: E8 would
    // otherwise be negative and set all the higher bits. at() throws on an image that is cut short
    // instead of reading past its end.
    const auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png.at(at + i));
        return v;
    };
    // The name starts at the second byte, since a PNG file opens with the byte 89.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Eight bytes of signature, four of chunk length and four of chunk type come first, so the
    // width is at 16 and the height at 20.
    return {be32(16), be32(20)};
}

// One prefix gives two files, "-all" and "-best90", with the ending of the chosen format; PNG is
// what comes without --histogram-format.
TEST_F(CliProcess, HistogramImagesOfAllAndBestNinety) {
    const std::string prefix = (dir / "hall").string();
    const CliRun png = run({"--histograms", prefix, DATA + "point_a.csv", DATA + "point_m.csv"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.err, "");
    for (const char* name : {"-all.png", "-best90.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(png_size(slurp(prefix + name)), std::make_pair(600u, 1000u));
    }

    const CliRun pdf = run({"--histograms", prefix, "--histogram-format", "pdf", DATA + "point_a.csv"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    for (const char* name : {"-all.pdf", "-best90.pdf"}) {
        SCOPED_TRACE(name);
        const std::string text = slurp(prefix + name);
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the file begins with "%PDF".
        EXPECT_EQ(text.rfind("%PDF", 0), 0u);
        EXPECT_NE(text.find("/MediaBox [0 0 432"), std::string::npos);  // 6 x 10 inches in points
    }
}

// The drawings come from the graphics module beside korax-cli; without it the
// reports still work, and a drawing fails with a message and writes nothing.
TEST_F(CliProcess, DrawingsNeedTheGraphicsModuleAndReportsDoNot) {
    const fs::path program = fs::path(KORAX_CLI_PATH);
    const fs::path alone = dir / "alone";
    fs::create_directory(alone);
    // Copies the program by itself, so the graphics module is not beside this copy.
    fs::copy_file(program, alone / program.filename());
    // Does what run() does, but with the copied program; it uses the same two capture files, so
    // their contents are read back before the next run.
    const auto run_alone = [&](const std::vector<std::string>& args) {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        const int status = platform::run_process(alone / program.filename(), args, out, err);
        return CliRun{status, slurp(out), text_lines(slurp(err))};
    };
    const std::string file = DATA + "point_a.csv";
    const std::string cannot = "korax-cli: the histogram images and the PDF report cannot be drawn: ";

    // The report must not just succeed but be the same as that of the program in its usual place.
    const CliRun report = run_alone({file});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, run({file}).out);

    const std::string prefix = (dir / "hall").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--histograms", prefix, file},
          std::vector<std::string>{"--format", "pdf", "-o", (dir / "r.pdf").string(), file}}) {
        SCOPED_TRACE(args[0]);
        const CliRun missing = run_alone(args);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, cannot + KORAX_GRAPHICS_MODULE_FILE
                                   " was not found beside korax-cli or where it is installed\n");
    }
    // Now a file with the module's name is there but cannot be loaded. The stream is closed at the
    // end of the statement, so the run below finds the whole file. Just the opening of the message
    // is compared in this case.
    std::ofstream(alone / KORAX_GRAPHICS_MODULE_FILE, std::ios::binary) << "not a library";
    const CliRun broken = run_alone({"--histograms", prefix, file});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.rfind(cannot, 0), 0u) << broken.err;
    // None of the failed drawings may leave a file, neither the images nor the PDF report.
    EXPECT_FALSE(fs::exists(prefix + "-all.png"));
    EXPECT_FALSE(fs::exists(dir / "r.pdf"));
}

#ifndef _WIN32
// A German locale writes "0,3" where the report and the bars write "0.3"; the
// figures keep the point: the same bytes as under the C locale.
TEST_F(CliProcess, HistogramImagesWriteADecimalPointInEveryLocale) {
    const std::string a = DATA + "point_a.csv", m = DATA + "point_m.csv";
    // Runs the program through a shell with the given variables set for that one command and
    // returns the bytes of both images joined, so that one comparison covers the two.
    const auto images = [&](const std::string& environment, const std::string& name) {
        const std::string prefix = (dir / name).string();
        const std::string command = environment + " " + KORAX_CLI_PATH + " --histograms " + prefix + " " + a +
                                    " " + m + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return slurp(prefix + "-all.png") + slurp(prefix + "-best90.png");
    };
    const std::string c = images("LC_ALL=C", "c");
    // Two empty results would be equal to each other, so the reference has to hold something
    // before it is compared.
    ASSERT_FALSE(c.empty());
    // The three settings reach the locale in different ways. LC_ALL outranks the rest, LC_NUMERIC
    // applies just when LC_ALL is empty or unset, which is why it is cleared in front, and LANG is
    // the fallback when neither is set.
    for (const char* environment :
         {"LC_ALL=de_DE.UTF-8", "LC_ALL= LC_NUMERIC=de_DE.UTF-8", "LANG=fr_FR.UTF-8"}) {
        SCOPED_TRACE(environment);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the raw bytes of the images.
        EXPECT_TRUE(images(environment, "local") == c);
    }
}
#endif

// The files of one run are replaced together: when one of them cannot be
// written, every file that was there stays as it was, and no temporary file is
// left.
TEST_F(CliProcess, TheFilesOfARunAreReplacedTogetherOrNotAtAll) {
    const std::string a = DATA + "point_a.csv";
    const std::string report = (dir / "rep.txt").string(), pdf = (dir / "rep.pdf").string();
    const std::string images = (dir / "h").string(), none = (dir / "none" / "h").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string cannot;  // the output named in the error
    };
    // In each case some of the outputs could be written and one could not. In the second, the
    // report and h-all.png have no obstacle and just h-best90.png is blocked by a folder of that
    // name; the error must name that one, and the others must still be left alone.
    const Case cases[] = {
        {"report, images into a missing folder", {"-o", report, "--histograms", none}, none + "-all.png"},
        {"report, an image's name a folder", {"-o", report, "--histograms", images}, images + "-best90.png"},
        {"PDF report, an image's name a folder",
         {"--format", "pdf", "-o", pdf, "--histograms", images},
         images + "-best90.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the outputs known old contents again for each case, so a file replaced in an
        // earlier case cannot influence a later one. write_file() takes a name within the scratch
        // folder, hence filename().
        for (const std::string& old : {report, pdf, images + "-all.png"})
            write_file(fs::path(old).filename().string(), "OLD\n");
        // A folder cannot be replaced by a file, which makes this output fail. Creating it again
        // in a later case is no error, as create_directory accepts a folder that is already there.
        fs::create_directory(images + "-best90.png");
        std::vector<std::string> args = c.args;
        args.push_back(a);
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("korax-cli: cannot write " + c.cannot + " ("), std::string::npos) << r.err;
        for (const std::string& old : {report, pdf, images + "-all.png"}) {
            EXPECT_TRUE(slurp(old) == "OLD\n") << old << " was replaced";
        }
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".korax-"), std::string::npos) << entry.path();
    }
    // And together when they can.
    fs::remove(images + "-best90.png");
    const CliRun r = run({"-o", report, "--histograms", images, a});
    EXPECT_EQ(r.status, 0) << r.err;
    // The old text must be gone and the file must hold exactly what standard output would have
    // shown.
    EXPECT_EQ(slurp(report), run({a}).out);
    for (const char* name : {"-all.png", "-best90.png"})
        EXPECT_EQ(png_size(slurp(images + name)), std::make_pair(600u, 1000u));
}

TEST_F(CliProcess, HistogramImageThatCannotBeWritten) {
    const std::string prefix = (dir / "none" / "hall").string();
    const CliRun r = run({"--histograms", prefix, DATA + "point_a.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korax-cli: cannot write " + prefix + "-all.png (No such file or directory)\n");
    // Unlike a report sent to a file with -o, one on standard output is still printed when an
    // image fails; just the status and the message tell of the failure.
    EXPECT_TRUE(has_line(r.out, "Files:")) << "the report comes first";
}

TEST_F(CliProcess, NoHistogramImagesWithoutTestPoints) {
    const std::string empty = write_file("empty.csv", "");
    // Here "none" is the start of a file name in an existing folder, so a missing folder cannot be
    // the reason why no image appears.
    const std::string prefix = (dir / "none").string();
    const CliRun r = run({"--histograms", prefix, empty});
    EXPECT_EQ(r.status, 0);
    // Having nothing to draw is a note and not an error, so the status stays 0 and the user still
    // learns why the images are missing.
    EXPECT_NE(r.err.find("no histogram images"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(prefix + "-all.png"));
    EXPECT_FALSE(fs::exists(prefix + "-best90.png"));

    // The counterpart: as soon as there is a test point to draw, a prefix in a missing folder is
    // an error with status 1.
    const CliRun unwritable = run({"--histograms", (dir / "missing" / "x").string(), DATA + "point_a.csv"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}
#endif

}  // namespace
}  // namespace korax
