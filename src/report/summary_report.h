#pragma once
// The two-block summary report (all test points, best 90 % by STIr) as lines of
// text, and the six value lists the histograms draw.

#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/bands.h"
#include "model/settings.h"

namespace korax {

struct ReportLine {
    std::string text;  // UTF-8, no line break
    bool underlined = false;
};

struct SummaryReport {
    std::vector<ReportLine> lines;
    std::vector<double> last_ST, last_Zs, last_As;     // all test points, test-point order
    std::vector<double> ninty_ST, ninty_Zs, ninty_As;  // best set, ascending STIr
};

// `settings` are those the report prints, as they stand when it is written.
SummaryReport build_summary_report(const std::vector<TestPointResult>& results,
                                   const std::vector<std::string>& files, const RunSettings& settings);

// Every line followed by "\n"; the underline marks are dropped.
std::string report_text(const std::vector<ReportLine>& lines);

// Indices of the best set: sorted by ascending STIr (stable), the lowest
// trunc(N x 0.1) dropped.
std::vector<std::size_t> best_set_indices(const std::vector<double>& stir);

}  // namespace korax
