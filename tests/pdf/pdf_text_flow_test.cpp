// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF report's text as pdftotext reads it: a report of ordinary texts keeps
// its golden text; long texts, rules and paths wrap and flow over the pages
// with nothing left out.

#include <gtest/gtest.h>

#include <QByteArray>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/pdf_report.h"
#include "pdf_tools.h"
#include "platform/platform.h"
#include "test_files.h"

namespace korax {
namespace {

namespace fs = std::filesystem;
using test::have_pdf_tools;
using test::PdfWord;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The words that lie between `x_min` and `x_max` (a column), one after the
// other without blanks: a cell's wrapped lines joined again.
std::string column_text(const std::vector<PdfWord>& words, double x_min, double x_max) {
    std::string out;
    for (const PdfWord& w : words)
        if (w.x_min >= x_min - 0.5 && w.x_max <= x_max + 0.5) out += w.text;
    return out;
}

std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

const std::string DATA = std::string(KORAX_TEST_DATA_DIR);

// Two files of `n` test points each, STIr 0.40, 0.41, ... over both, the second
// test point of the second file with an empty field.
AnalyzedRun two_file_run(const std::vector<std::string>& files, std::size_t n) {
    AnalyzedRun run;
    run.files = files;
    std::size_t k = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::vector<std::uint64_t> lines;
        for (std::size_t i = 0; i < n; ++i, ++k) {
            TestPointResult r{};
            r.STIr = 0.40 + 0.01 * static_cast<double>(k);
            r.Z = 70.0 + static_cast<double>(k);
            r.A = 65.0 + static_cast<double>(k);
            for (std::size_t b = 0; b < r.SPLs.size(); ++b) {
                r.SPLs[b] = 60.0 + static_cast<double>(b + k);
                r.MTI_unw[b] = 0.5 + 0.01 * static_cast<double>(b);
            }
            run.results.push_back(r);
            lines.push_back(1 + 7 * i);
        }
        run.origins.add_file(lines);
    }
    run.read_notes = {files.back() + ": 1 empty field, at line 9 (SPL), analysed as no value (NaN)"};
    run.empty_fields = {{.test_point = n + 1, .band = 1, .line = 9, .field = "SPL"}};
    return run;
}

PdfReportContent content_for(const AnalyzedRun& run, const std::vector<std::string>& rules) {
    PdfReportContent content{.analyzed_at = "2026-12-21 10:00:00 UTC+01:00"};
    content.details.values[0] = "Hall C refit";
    content.details.values[4] = "2026-12-18";
    content.details.values[7] = "Measured empty, doors shut; seats up.";
    for (std::size_t f = 0; f < run.files.size(); ++f)
        content.inputs.files.push_back({run.files[f], 100 + f, std::string(64, static_cast<char>('a' + f))});
    content.inputs.all_sha256 = std::string(64, 'f');
    std::vector<AcceptanceRule> parsed;
    for (const std::string& rule : rules) parsed.push_back(parse_acceptance_rule(rule));
    if (!parsed.empty()) content.verdict = judge_run(parsed, run);
    return content;
}

class PdfText : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-pdf-text"};

    // The report's text in reading order, pages ended by form feeds.
    std::string text_of(const AnalyzedRun& run, const PdfReportContent& content, bool layout = false) {
        const PdfFigures no_figures;
        const QByteArray bytes = pdf_report(run, content, no_figures);
        EXPECT_FALSE(bytes.isEmpty());
        test::write_file(dir / "r.pdf",
                         std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        const std::optional<std::string> text = test::pdf_text(dir / "r.pdf", dir.path(), layout);
        EXPECT_TRUE(text);
        return text.value_or("");
    }
};

// Where the body of a page ends and its footer begins, in points from the top.
constexpr double BODY_BOTTOM_PT = 841.89 - 64.0;
constexpr double FOOTER_TOP_PT = 841.89 - 36.0 - 7.0;

// Every word on its page above the footer, the footer's words alone below it,
// every page's footer counting the pages right.
void expect_pages_hold_their_text(const std::vector<PdfWord>& words, const std::string& text) {
    std::size_t pages = 0;
    for (const PdfWord& w : words) pages = std::max(pages, w.page);
    for (const PdfWord& w : words) {
        if (w.y_min < FOOTER_TOP_PT) {
            EXPECT_LE(w.y_max, BODY_BOTTOM_PT + 0.5) << w.text << " on page " << w.page;
        }
    }
    const std::vector<std::string> page_texts = test::pdf_pages(text);
    ASSERT_EQ(page_texts.size(), pages);
    for (std::size_t k = 1; k <= pages; ++k)
        EXPECT_TRUE(contains(page_texts[k - 1], "page " + std::to_string(k) + " of " + std::to_string(pages)))
            << "page " << k;
}

// A comment of 1,000 words, as korax-cli takes it: it starts below the title
// on the first page and flows on over the next, every word in its place.
TEST_F(PdfText, ALongCommentFlowsOverThePagesWithEveryWord) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    std::string comment;
    for (int i = 0; i < 1000; ++i) comment += (i ? " w" : "w") + std::to_string(i);
    const fs::path pdf = dir / "r.pdf";
    ASSERT_EQ(platform::run_process(KORAX_CLI_PATH,
                                    {"--format", "pdf", "-o", pdf.string(), "--meta", "project=Hall C",
                                     "--meta", "comment=" + comment, DATA + "/export/room_a.csv"},
                                    dir / "out", dir / "err"),
              0)
        << test::read_file(dir / "err");
    const std::optional<std::vector<PdfWord>> words = test::pdf_words(pdf, dir.path());
    const std::optional<std::string> text = test::pdf_text(pdf, dir.path());
    ASSERT_TRUE(words && text);
    std::vector<std::string> found;
    std::size_t first_page = 0;
    for (const PdfWord& w : *words)
        if (w.text.size() > 1 && w.text[0] == 'w' && std::isdigit(static_cast<unsigned char>(w.text[1]))) {
            if (found.empty()) first_page = w.page;
            found.push_back(w.text);
        }
    ASSERT_EQ(found.size(), 1000u);
    for (std::size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], "w" + std::to_string(i));
    EXPECT_EQ(first_page, 1u) << "the comment starts below the title";
    expect_pages_hold_their_text(*words, *text);
}

// A rule too long for its column wraps in it; a long path wraps at its
// separators in the tables of files and test points, in the input files' and
// in the note of the rules a file missed.
TEST_F(PdfText, LongRulesAndPathsWrapInTheirColumns) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    std::string folder = "/srv/measurements";
    for (int i = 0; i < 12; ++i) folder += "/campaign-" + std::to_string(i) + "-hall-C-refit-doors-shut";
    const std::vector<std::string> files = {
        folder + "/room_a.csv", "room b with blanks in its name " + std::string(60, 'x') + ".csv"};
    const std::string rule = "share(0.4" + std::string(80, '0') + "1)>=90." + std::string(40, '0') + "1";
    const AnalyzedRun run = two_file_run(files, 2);
    const std::string text = text_of(run, content_for(run, {"best90." + rule, "mean>=0.9"}));
    const std::optional<std::vector<PdfWord>> words = test::pdf_words(dir / "r.pdf", dir.path());
    ASSERT_TRUE(words);
    EXPECT_FALSE(contains(text, "\u2026")) << "nothing is shortened";
    // The columns of the verdict, of the files and of the test points.
    EXPECT_TRUE(contains(column_text(*words, 48, 48 + 289), rule)) << rule;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(contains(column_text(*words, 48, 48 + 217), without_blanks(file)));
        EXPECT_TRUE(contains(column_text(*words, 48, 48 + 195), without_blanks(file)));
        EXPECT_TRUE(contains(column_text(*words, 48, 595 - 48), without_blanks(file)));
    }
    // Each folder of the first path whole on its line, wherever the path is:
    // the tables of files, of test points (two) and of the inputs, and the note.
    for (int i = 0; i < 12; ++i) {
        const std::string folder_name = "campaign-" + std::to_string(i) + "-hall-C-refit-doors-shut";
        std::size_t count = 0;
        for (std::size_t at = text.find(folder_name); at != std::string::npos;
             at = text.find(folder_name, at + 1))
            ++count;
        EXPECT_EQ(count, 5u) << folder_name;
    }
    expect_pages_hold_their_text(*words, text);
}

// The text of reports whose texts all fit their places stays as it was, letter
// for letter and line for line (KORAX_WRITE_GOLDEN=1 writes the files anew).
TEST_F(PdfText, ReportsOfShortTextsKeepTheirGoldenText) {
    if (!have_pdf_tools()) GTEST_SKIP() << "pdftotext and pdffonts (poppler-utils) are not installed";
    struct Case {
        const char* golden;
        std::vector<std::string> rules;
    };
    const std::vector<Case> cases = {{"two_files.txt", {}},
                                     {"two_files_verdict.txt", {"mean>=0.50", "best90.min>=0.42"}}};
    const AnalyzedRun run = two_file_run({"hall/room_a.csv", "hall/room_b.csv"}, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string text = text_of(run, content_for(run, c.rules), true);
        const std::string golden = DATA + "/pdf/" + c.golden;
        if (std::getenv("KORAX_WRITE_GOLDEN")) test::write_file(golden, text);
        EXPECT_EQ(text, test::read_file(golden));
    }
}

}  // namespace
}  // namespace korax
