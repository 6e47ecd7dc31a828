// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korax-cli with --sweep or --target: the files are read once and the kept test
// points analysed at offset 0 (the ordinary report) and under every level
// change asked.

#include <string>

#include "cli/cli_options.h"
#include "cli/progress_line.h"
#include "report/summary_report.h"

namespace korax {

struct LevelChangeOutput {
    SummaryReport report;  // of the ordinary analysis, for the histograms
    std::string text;      // what is written to the output
};

// Throws MeasurementFileError for the first file that cannot be read.
// `progress`, when given, shows the reading and then the offsets.
LevelChangeOutput level_change_output(const CliOptions& options, ProgressLine* progress = nullptr);

}  // namespace korax
