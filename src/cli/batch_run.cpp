#include "cli/batch_run.h"

#include <iostream>

#include "cli/read_notes.h"

#include "report/results_json.h"
#include "report/testpoint_csv.h"
#include "run/analysis_loop.h"

namespace korax {

Selection read_batch_selection(const CliOptions& options) {
    Selection selection = read_selection(options.files, {.threads = options.jobs});
    if (!options.quiet) {
        for (const std::string& line : read_note_lines(selection)) std::cerr << "korax-cli: " << line << '\n';
    }
    return selection;
}

AnalysedRun batch_analysis(const CliOptions& options) {
    return analyse_selection(read_batch_selection(options), options.settings.analysis, options.jobs);
}

SummaryReport batch_report(const AnalysedRun& run, const CliOptions& options) {
    return build_summary_report(run.results, run.files, options.settings);
}

std::string batch_output(const AnalysedRun& run, const SummaryReport& report, const CliOptions& options) {
    switch (options.format) {
    case OutputFormat::csv:
        return testpoints_csv(run.files, run.results, run.origins);
    case OutputFormat::json:
        return results_json(run.files, run.results, run.origins, options.settings);
    case OutputFormat::text:
        break;
    }
    std::string text = report_text(report.lines);
    if (options.per_file)
        text += report_text(per_file_report(run.results, run.files, run.origins, options.settings));
    return text;
}

}  // namespace korax
