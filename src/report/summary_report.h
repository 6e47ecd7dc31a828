// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two-block summary report (all test points, best 90 % by STIr) as lines of
// text, with the two sets of values the histograms draw. Its figures come from
// report/summary_stats.h.

#include <string>
#include <string_view>
#include <vector>

#include "model/analysis.h"
#include "model/settings.h"
#include "model/test_point_origin.h"
#include "report/histogram_data.h"
#include "report/summary_stats.h"

namespace korax {

// How the window title and both headings of the report begin:
// "KORAX v1.08, Post processing App for ZELVANO".
const std::string& program_title();

// The settings both blocks print after the number of test points, as label
// ("Crest factor:") and value ("12 dB"), in the report's order.
struct ReportSetting {
    std::string_view label;
    std::string value;
};
std::vector<ReportSetting> report_settings(const RunSettings& settings);

struct ReportLine {
    std::string text;  // UTF-8, no line break
    bool underlined = false;
};

struct SummaryReport {
    std::vector<ReportLine> lines;
    HistogramSet all;     // all test points, test-point order
    HistogramSet best90;  // best set, test-point order
};

// The report of a run: prepare_summary's figures, the noise terms restated for
// `settings`, which are those the report prints, as they stand when it is written.
SummaryReport write_summary_report(PreparedSummary prepared, const std::vector<std::string>& files,
                                   const RunSettings& settings);

// The same two blocks for each file of the run on its own, in selection order,
// each pair after a heading that names the file.
std::vector<ReportLine> per_file_report(const std::vector<TestPointResult>& results,
                                        const std::vector<std::string>& files,
                                        const TestPointOrigins& origins, const RunSettings& settings);

// Every line followed by "\n"; the underline marks are dropped.
std::string report_text(const std::vector<ReportLine>& lines);

}  // namespace korax
