#include "cli/batch_run.h"

#include "input/measurement_file.h"
#include "report/summary_report.h"

namespace korax {

std::vector<TestPointResult> analyze_files(const std::vector<std::string>& files,
                                           const AnalysisSettings& settings) {
    const std::vector<TestPointBlock> all_blocks = read_selection(files);
    std::vector<TestPointResult> results;
    results.reserve(all_blocks.size());
    for (const TestPointBlock& block : all_blocks) _analyze_block(block, settings, results);
    return results;
}

SummaryReport batch_report(const std::vector<TestPointResult>& results, const CliOptions& options) {
    return build_summary_report(results, options.files, report_settings(options));
}

}  // namespace korax
