// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commissioning report as PDF, A4: title block with the details, the date
// and time of the analysis, the version and the settings; the verdict when
// rules are given; the summary of both sets; each file; the histograms; every test point; the input files with their
// SHA-256. Every page's footer names its page, the version and the digest of
// all inputs. korax-cli and the window write it through these functions.

#include <QByteArray>
#include <QDateTime>
#include <QPicture>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/analyzed_run.h"
#include "model/settings.h"
#include "pdf/font_fallback.h"
#include "pdf/input_digest.h"
#include "report/acceptance.h"
#include "report/histogram_data.h"
#include "report/report_details.h"

namespace korax {

// Above this many test points the report leaves the test-point table out and
// says how to get it: the CSV export.
inline constexpr std::size_t PDF_TEST_POINT_TABLE_LIMIT = 20000;

// The two histogram figures (all test points, best 90 %) as vector drawings.
// Made on the GUI thread (they are drawn by widgets); the report may then be
// written on any thread.
struct PdfFigures {
    std::array<QPicture, 2> histograms;
};
PdfFigures pdf_figures(const HistogramSet& all, const HistogramSet& best90);

struct PdfReportContent {
    RunSettings settings = {};  // as the report prints them
    ReportDetails details = {};
    std::string analyzed_at = {};  // analysis_time_text() of when the analysis ran
    InputDigest inputs = {};       // of run.files, in that order
    // The verdict of the rules given, with each file's (judge_run); none without a rule.
    std::optional<Verdict> verdict = std::nullopt;
    std::size_t table_limit = PDF_TEST_POINT_TABLE_LIMIT;
};

// "2026-12-21 15:30:05 UTC+01:00": local time with its offset.
std::string analysis_time_text(const QDateTime& when);

// The document's bytes; empty when Qt's writer failed. `run` holds the read
// notes and the empty fields when the reader listed them. `missing`, if given,
// receives the characters of the report that no typeface on this system has,
// which it shows as empty boxes (missing_characters_warning() says so).
QByteArray pdf_report(const AnalyzedRun& run, const PdfReportContent& content, const PdfFigures& figures,
                      std::vector<char32_t>* missing = nullptr);

}  // namespace korax
