// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF report as a reader sees it: its text through pdftotext against the
// text report's figures and the input files' digests, its fonts through
// pdffonts, the footer of every page, the marks and notes of empty fields, and
// the test-point table left out above its limit.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/input_digest.h"
#include "pdf/pdf_report.h"
#include "pdf_tools.h"
#include "platform/platform.h"
#include "test_files.h"

namespace korax {
namespace {

namespace fs = std::filesystem;
using test::have_pdf_tools;

const std::string DATA = std::string(KORAX_TEST_DATA_DIR);

// sha256sum of the fixtures, and of `cat room_a.csv room_b.csv`.
constexpr const char* ROOM_A_SHA256 = "27c8260b9874cff043bb57ecf414dffb17b164594be4a07b6489db6841fcc273";
constexpr const char* ROOM_B_SHA256 = "dbdcbc70658744577b61bbe2ea3ab1bfa4f3e8c622d9ed210e141d0e69a62217";
// Taken over the joined bytes of the two files, so it cannot be worked out from the two digests
// above.
constexpr const char* BOTH_SHA256 = "486ba5b253333949e5a2f02057573b6129c31a4d221d608868a41de6f969d7eb";

// Numbers are kept as printed, so 0.50 and 0.5 differ. A hyphen before a digit counts as a sign:
// 2026-12-18 gives 2026, -12 and -18.
std::multiset<std::string> numbers_in(const std::string& text) {
    static const std::regex number(R"(-?\d+(?:\.\d+)?)");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The page's text with every run of blanks as one: a label and its value as one phrase.
std::string squeezed(const std::string& text) {
    // Only blanks are merged. Line ends and page breaks stay, so the result can still be split
    // into pages.
    std::string out;
    for (const char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

class CliPdf : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-pdf"};

    // Returns the exit status. Standard output goes to the file named by `out`, so a test can keep
    // one run's report while it makes another; standard error is overwritten by each run.
    int cli(const std::vector<std::string>& args, const std::string& out = "stdout") {
        return platform::run_process(KORAX_CLI_PATH, args, dir / out, dir / "stderr");
    }
    // What the latest cli() call wrote, so it has to be read before the next call.
    std::string err() { return test::read_file(dir / "stderr"); }
};

TEST_F(CliPdf, TheTextHoldsTheReportsFiguresTheVerdictTheDetailsAndTheDigests) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    const std::vector<std::string> files = {DATA + "/export/room_a.csv", DATA + "/export/room_b.csv"};
    // Shared by both runs, so that the text report and the PDF describe the same analysis and
    // their figures can be compared.
    std::vector<std::string> common = {"--crest-factor", "9",         "--require",
                                       "mean>=0.50",     "--require", "best90.share(0.45)>=90"};
    common.insert(common.end(), files.begin(), files.end());
    // Both runs are expected to exit with 0 although the verdict is FAIL: a requirement that is
    // not met is a result here, not an error.
    ASSERT_EQ(cli(common, "report.txt"), 0) << err();
    std::vector<std::string> pdf_args = {"--format", "pdf",
                                         "-o",       (dir / "report.pdf").string(),
                                         "--meta",   "project=Hall C refit",
                                         "--meta",   "comment=Measured empty, doors shut; seats up.",
                                         "--meta",   "measured=2026-12-18"};
    pdf_args.insert(pdf_args.end(), common.begin(), common.end());
    ASSERT_EQ(cli(pdf_args), 0) << err();
    EXPECT_EQ(test::read_file(dir / "stdout"), "") << "the PDF goes to -o alone";

    const std::optional<std::string> layout = test::pdf_text(dir / "report.pdf", dir.path(), true);
    ASSERT_TRUE(layout);
    // Columns are set apart by runs of blanks, which would break the search for phrases such as
    // "Crest factor: 9 dB".
    const std::optional<std::string> text = squeezed(*layout);
    // Every number of the text report, the verdict's block included, is printed;
    // the paths' digits aside, which a long path's lines may break apart.
    std::string report = test::read_file(dir / "report.txt");
    // Each pass removes one occurrence and searches again from the start. The report gets shorter
    // every time, so the loop ends.
    for (const std::string& file : files)
        for (std::size_t at; (at = report.find(file)) != std::string::npos;) report.erase(at, file.size());
    const std::multiset<std::string> printed = numbers_in(*text);
    // Checks presence only: a figure that the text report prints twice may stand once in the PDF,
    // and the PDF may hold further numbers.
    for (const std::string& n : numbers_in(report))
        EXPECT_TRUE(printed.count(n)) << n << " is not in the PDF";

    for (const char* line :
         {"Project: Hall C refit", "Measured: 2026-12-18", "Comment: Measured empty, doors shut; seats up.",
          "Crest factor: 9 dB", "Verdict: FAIL", "KORAX 1.08"})
        EXPECT_TRUE(contains(*text, line)) << line;
    EXPECT_FALSE(contains(*text, "Operator:")) << "a detail not given is not printed";
    for (const char* digest : {ROOM_A_SHA256, ROOM_B_SHA256, BOTH_SHA256})
        EXPECT_TRUE(contains(*text, digest)) << digest;

    const std::vector<std::string> pages = test::pdf_pages(*text);
    ASSERT_GE(pages.size(), 4u) << "title, two histogram pages, test points";
    // The footer carries the first 12 hex digits of the joint digest, here 486ba5b25333.
    const std::string digest_12 = std::string(BOTH_SHA256).substr(0, 12);
    // Counted from 1, as the footer counts, hence the k - 1 for the vector.
    for (std::size_t k = 1; k <= pages.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        const std::string& page = pages[k - 1];
        EXPECT_TRUE(contains(page, "page " + std::to_string(k) + " of " + std::to_string(pages.size())));
        EXPECT_TRUE(contains(page, "inputs SHA-256 " + digest_12));
        EXPECT_TRUE(contains(page, "KORAX 1.08"));
    }

    // Text that can be selected is text in fonts the file carries.
    const std::optional<std::string> fonts = test::pdf_fonts(dir / "report.pdf", dir.path());
    ASSERT_TRUE(fonts);
    std::istringstream rows(*fonts);
    std::string row;
    std::getline(rows, row);
    // The table is read by column position, taken from its head. Splitting rows at blanks would
    // not do, since a font type such as "CID TrueType" holds a blank itself.
    const std::size_t emb = row.find("emb");
    ASSERT_NE(emb, std::string::npos) << *fonts;
    std::getline(rows, row);  // the rule under the heads
    int count = 0;
    while (std::getline(rows, row)) {
        // Counted because an empty table would otherwise pass without a single font being checked.
        ++count;
        EXPECT_EQ(row.substr(emb, 3), "yes") << row;
    }
    EXPECT_GE(count, 2) << *fonts;
}

TEST_F(CliPdf, TestPointsWithAnEmptyFieldAreMarkedAndTheReadersNotesFollow) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    const std::string file = DATA + "/input/empty_spl_row_3.csv";
    ASSERT_EQ(cli({"--format", "pdf", "-o", (dir / "r.pdf").string(), "-q", file}), 0) << err();
    const std::optional<std::string> text = test::pdf_text(dir / "r.pdf", dir.path(), true);
    ASSERT_TRUE(text);
    // The row's cells beside its path's last line, whole or wrapped after a separator.
    const std::regex marked_row(R"((empty_spl_row_3\.csv|/)\s+1\s+1\s+!\s+0\.\d{3})");
    EXPECT_TRUE(std::regex_search(*text, marked_row)) << *text;
    EXPECT_TRUE(contains(*text, "Notes of the reader"));
    EXPECT_TRUE(contains(*text, "1 empty field, at line 3 (SPL), analysed as no value (NaN)")) << *text;
    EXPECT_TRUE(contains(*text, "empty_spl_row_3.csv: line 3, test point 1: SPL of 500Hz empty"));

    // The summary prints a level without a value as the text report does: nan.
    const std::string summary = squeezed(*text);
    for (const char* row : {"Signal level, min nan dB(Z) / nan dB(A) nan dB(Z) / nan dB(A)",
                            "Signal level, max nan dB(Z) / nan dB(A) nan dB(Z) / nan dB(A)",
                            "Signal level, mean nan dB(Z) / nan dB(A) nan dB(Z) / nan dB(A)",
                            "Signal level in dB (mean) 39.5 43.5 nan 39.0 34.0 29.0 24.0",
                            "Signal-to-noise ratio in dB -20.5 -18.5 nan -21.0 -21.0 -21.0 -18.0"})
        EXPECT_TRUE(contains(summary, row)) << row << "\n" << summary;
}

// Page 1 says INCOMPLETE, with the count and the place, while a judged set
// holds a test point with an empty field; as the text report does. hall.csv:
// nine of point_a (STIr 0.329), then one of STIr 0.173 whose last level (line
// 70) is empty, which the best 90 % leave out.
TEST_F(CliPdf, AnIncompleteTestPointIsNoPassOnPageOne) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    std::string text;
    for (int i = 0; i < 9; ++i) text += test::read_file(DATA + "/cli/point_a.csv");
    text += "1,0.05,60\n2,0.05,60\n3,0.05,60\n4,0.05,60\n5,0.05,60\n6,0.05,60\n7,0.05,\n";
    const fs::path hall = dir / "hall.csv";
    test::write_file(hall, text);
    // The path may be broken at a dash, which pdftotext then takes for a hyphen.
    const std::string note =
        "Incomplete: 1 of the test points judged has an empty field, analysed as no value: ";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* verdict;
        bool noted;
        int status;  // with --fail-on-verdict
    };
    const Case cases[] = {
        {"complete", {"--require", "mean>=0.3", DATA + "/cli/point_a.csv"}, "Verdict: PASS", false, 0},
        {"in the judged set", {"--require", "mean>=0.3", hall.string()}, "Verdict: INCOMPLETE", true, 3},
        {"outside the best 90 % for a best90 rule",
         {"--require", "best90.min>=0.3", hall.string()},
         "Verdict: PASS",
         false,
         0},
        {"judged as analysed",
         {"--judge-incomplete", "--require", "mean>=0.3", hall.string()},
         "Verdict: PASS (incomplete test points judged as analysed)",
         true,
         0},
        {"a failing rule", {"--require", "min>=0.3", hall.string()}, "Verdict: FAIL", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--format",         "pdf", "-o", (dir / "r.pdf").string(), "-q",
                                         "--fail-on-verdict"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(cli(args), c.status) << err();
        const std::optional<std::string> layout = test::pdf_text(dir / "r.pdf", dir.path(), false);
        ASSERT_TRUE(layout);
        // The page's lines as one text, so that a long path may begin a line of its own.
        std::string page = test::pdf_pages(*layout).front();
        std::replace(page.begin(), page.end(), '\n', ' ');
        page = squeezed(page);
        EXPECT_TRUE(contains(page, c.verdict)) << page;
        EXPECT_EQ(contains(page, "Incomplete:"), c.noted) << page;
        if (c.noted) {
            EXPECT_TRUE(contains(page, note)) << page;
            EXPECT_TRUE(contains(page, "hall.csv:70 " + std::string(c.verdict))) << page;
        }
    }
}

TEST_F(CliPdf, FailuresLeaveNoFile) {
    const std::string good = DATA + "/export/room_a.csv";
    // The input is good and the folder of the output is missing, so the failure comes from
    // writing.
    EXPECT_EQ(cli({"--format", "pdf", "-o", (dir / "none" / "r.pdf").string(), good}), 1);
    EXPECT_TRUE(contains(err(), "cannot write")) << err();
    // One missing input fails the whole run, even after a good one; no PDF of the remaining file
    // is made.
    EXPECT_EQ(cli({"--format", "pdf", "-o", (dir / "r.pdf").string(), good, (dir / "gone.csv").string()}), 1);
    EXPECT_TRUE(contains(err(), "gone.csv: cannot be opened")) << err();
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    // The two names are the files cli() itself writes. The folder "none" must not have been
    // created either.
    EXPECT_EQ(left, (std::set<std::string>{"stderr", "stdout"})) << "no PDF, no temporary file";
}

// A run of `n` test points in one file, STIr 0.5, 0.51, ...
AnalyzedRun small_run(std::size_t n) {
    AnalyzedRun run;
    run.files = {"points.csv"};
    std::vector<std::uint64_t> lines;
    for (std::size_t i = 0; i < n; ++i) {
        TestPointResult r{};
        r.STIr = 0.5 + 0.01 * static_cast<double>(i);
        r.Z = 80.0;
        r.A = 75.0;
        run.results.push_back(r);
        lines.push_back(1 + 7 * i);
    }
    run.origins.add_file(lines);
    return run;
}

TEST(PdfReport, TheTestPointTableIsLeftOutAboveItsLimitWithAWordOnTheCsvExport) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    test::ScratchDir dir("korax-pdf-limit");
    const AnalyzedRun run = small_run(3);
    for (const std::size_t limit : {std::size_t{3}, std::size_t{2}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        PdfReportContent content{.analyzed_at = "2026-12-21 10:00:00 UTC+00:00",
                                 .inputs = {.files = {{"points.csv", 21, std::string(64, 'a')}},
                                            .all_sha256 = std::string(64, 'b')},
                                 .table_limit = limit};
        const QByteArray bytes = pdf_report(run, content, pdf_figures({}, {}));
        ASSERT_FALSE(bytes.isEmpty());
        test::write_file(dir / "r.pdf",
                         std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        const std::optional<std::string> text = test::pdf_text(dir / "r.pdf", dir.path(), true);
        ASSERT_TRUE(text);
        const bool table = limit >= 3;
        EXPECT_EQ(std::regex_search(*text, std::regex(R"(points\.csv\s+3\s+15\s+0\.520)")), table) << *text;
        EXPECT_EQ(contains(*text, "The table of the 3 test points is left out"), !table);
        EXPECT_EQ(contains(*text, "korax-cli --format csv"), !table);
    }
}

}  // namespace
}  // namespace korax

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // platform or display that is already set is respected; otherwise the tests run without a
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so both must outlive it. It also takes out
    // the options it knows before GoogleTest reads the rest.
    QApplication app(argc, argv);  // the histograms are drawn by widgets
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
