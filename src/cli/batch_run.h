#pragma once
// A batch run: every file read first, then every test point analysed in order
// with the same settings, then the same report the window shows.

#include "cli/cli_options.h"
#include "model/test_point_origin.h"
#include "report/summary_report.h"

namespace korax {

// Throws MeasurementFileError for the first file that cannot be read.
AnalysedRun batch_analysis(const CliOptions& options);

SummaryReport batch_report(const AnalysedRun& run, const CliOptions& options);

}  // namespace korax
