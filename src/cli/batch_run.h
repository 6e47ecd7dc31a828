// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A batch run: the files read on --jobs threads, each piece of test points
// analysed with the same settings as soon as it is read and then let go, the
// results kept in test-point order; then the same report the window shows.
// Level changes (--sweep, --target) read every file first instead and keep the
// test points (read_batch_selection), as each level analyses them again.

#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/progress_line.h"
#include "input/selection.h"
#include "model/analyzed_run.h"
#include "report/acceptance.h"
#include "report/summary_report.h"
#include "run/analysis_loop.h"

namespace korax {

// Reads the files on options.jobs threads and, unless --quiet, says on standard
// error what was read but not used or filled in. Throws MeasurementFileError for
// the first file that cannot be read. `progress`, when given, shows the test
// points read and is erased before the notes.
Selection read_batch_selection(const CliOptions& options, ProgressLine* progress = nullptr);

// Throws MeasurementFileError for the first file that cannot be read. For the
// PDF report the run keeps the read notes, the empty fields and the inputs'
// digests, for a verdict the empty fields.
FedRun batch_analysis(const CliOptions& options, ProgressLine* progress = nullptr);

// The summary report of the run; of a batch run from what its analysis fed the
// report, the first time (a second report starts from the results).
SummaryReport batch_report(const AnalyzedRun& run, const CliOptions& options);
SummaryReport batch_report(const FedRun& run, const CliOptions& options);

// The verdict of the --require rules, with each file's when the output shows it
// (the JSON document and the PDF report always, the text with --per-file);
// nothing without a rule.
std::optional<Verdict> batch_verdict(const AnalyzedRun& run, const CliOptions& options);

// What the run writes to -o or standard output in the chosen format: the report
// text (with the per-file summaries after it when asked, then the verdict's
// block), the CSV or the JSON (with the verdict); nothing for the PDF report
// (cli/pdf_output.h).
std::string batch_output(const AnalyzedRun& run, const SummaryReport& report, const CliOptions& options,
                         const std::optional<Verdict>& verdict);
// The same with the verdict of batch_verdict().
std::string batch_output(const AnalyzedRun& run, const SummaryReport& report, const CliOptions& options);

// Gives the pages of the run's results and of the report's value lists back to
// the system on --jobs threads, once everything is written and the process is
// about to end: exit would free them on one thread. Neither may be read after.
void discard_batch_arrays(AnalyzedRun& run, SummaryReport& report, unsigned jobs);

}  // namespace korax
