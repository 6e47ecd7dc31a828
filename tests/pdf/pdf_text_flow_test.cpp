// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF report's text as pdftotext reads it: a report of ordinary texts keeps
// its golden text; long texts, rules and paths wrap and flow over the pages
// with nothing left out.

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/pdf_report.h"
#include "pdf_tools.h"
#include "test_files.h"

namespace korax {
namespace {

using test::have_pdf_tools;

const std::string DATA = std::string(KORAX_TEST_DATA_DIR);

// Two files of `n` test points each, STIr 0.40, 0.41, ... over both, the second
// test point of the second file with an empty field.
AnalysedRun two_file_run(const std::vector<std::string>& files, std::size_t n) {
    AnalysedRun run;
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

PdfReportContent content_for(const AnalysedRun& run, const std::vector<std::string>& rules) {
    PdfReportContent content{.analysed_at = "2026-12-21 10:00:00 UTC+01:00"};
    content.details.values[0] = "Hall C refit";
    content.details.values[4] = "2026-12-18";
    content.details.values[7] = "Measured empty, doors shut; seats up.";
    for (std::size_t f = 0; f < run.files.size(); ++f)
        content.inputs.files.push_back({run.files[f], 100 + f, std::string(64, static_cast<char>('a' + f))});
    content.inputs.all_sha256 = std::string(64, 'f');
    std::vector<AcceptanceRule> parsed;
    for (const std::string& rule : rules) parsed.push_back(parse_acceptance_rule(rule));
    if (!parsed.empty()) content.verdict = judge_run(parsed, run.results, run.files, run.origins);
    return content;
}

class PdfText : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-pdf-text"};

    // The report's text in reading order, pages ended by form feeds.
    std::string text_of(const AnalysedRun& run, const PdfReportContent& content, bool layout = false) {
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
    const AnalysedRun run = two_file_run({"hall/room_a.csv", "hall/room_b.csv"}, 3);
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
