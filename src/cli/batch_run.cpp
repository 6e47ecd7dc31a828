#include "cli/batch_run.h"

#include "run/analysis_loop.h"

namespace korax {

AnalysedRun batch_analysis(const CliOptions& options) {
    return analyse_files(options.files, options.settings.analysis);
}

SummaryReport batch_report(const AnalysedRun& run, const CliOptions& options) {
    return build_summary_report(run.results, run.files, options.settings);
}

}  // namespace korax
