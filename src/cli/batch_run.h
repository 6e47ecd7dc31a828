#pragma once
// A batch run: every file read first, then every test point analysed in order
// with the same settings, then the same report the window shows.

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "model/analysis.h"
#include "report/summary_report.h"

namespace korax {

// Throws MeasurementFileError for the first file that cannot be read.
std::vector<TestPointResult> analyze_files(const std::vector<std::string>& files,
                                           const AnalysisSettings& settings);

SummaryReport batch_report(const std::vector<TestPointResult>& results, const CliOptions& options);

}  // namespace korax
