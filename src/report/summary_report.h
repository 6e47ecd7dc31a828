#pragma once
// The two-block summary report (all test points, best 90 % by STIr) as lines of
// text, and the six value lists the histograms draw.

#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/bands.h"

namespace korax {

// What the report prints of the settings, as they stand when it is written.
struct ReportSettings {
    int crest = 9;  // crest factor minus 3 dB
    bool apply_speech = true;
    bool apply_mask = true;
    bool apply_thresh = true;
    bool apply_noise = true;
    BandValues noise_levels = DEFAULT_NOISE_LEVELS;
};

struct ReportLine {
    std::string text;  // UTF-8, no line break
    bool underlined = false;
};

struct SummaryReport {
    std::vector<ReportLine> lines;
    std::vector<double> last_ST, last_Zs, last_As;     // all test points, test-point order
    std::vector<double> ninty_ST, ninty_Zs, ninty_As;  // best set, ascending STIr
};

SummaryReport build_summary_report(const std::vector<TestPointResult>& results,
                                   const std::vector<std::string>& files, const ReportSettings& settings);

// Every line followed by "\n"; the underline marks are dropped.
std::string report_text(const std::vector<ReportLine>& lines);

// Indices of the best set: sorted by ascending STIr (stable), the lowest
// trunc(N x 0.1) dropped.
std::vector<std::size_t> best_set_indices(const std::vector<double>& stir);

}  // namespace korax
