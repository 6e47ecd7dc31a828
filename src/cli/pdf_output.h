// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korax-cli --format pdf: the PDF report of a batch run, drawn offscreen by the
// window's own code. Only in builds with Qt.

#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "model/analyzed_run.h"
#include "report/acceptance.h"
#include "report/summary_report.h"

namespace korax {

// The date and time the report names for an analysis that starts now.
std::string analysis_time_now();

// The bytes of the report for -o, with the inputs' digests that the run's
// reader took (batch_analysis); says once on standard error which characters
// no typeface on this system has. Throws OutputFileError when the report
// cannot be drawn.
std::string pdf_output_bytes(const AnalyzedRun& run, const SummaryReport& report, const CliOptions& options,
                             const std::optional<Verdict>& verdict, const std::string& analyzed_at);

}  // namespace korax
