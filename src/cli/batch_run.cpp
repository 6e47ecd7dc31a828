#include "cli/batch_run.h"

#include "input/measurement_file.h"
#include "report/summary_report.h"

namespace korax {

std::vector<TestPointResult> analyze_files(const std::vector<std::string>& files,
                                           const AnalysisSettings& settings) {
    std::vector<TestPointBlock> all_blocks;
    for (const std::string& path : files) {
        std::vector<TestPointBlock> blocks = read_test_points(path);
        all_blocks.insert(all_blocks.end(), blocks.begin(), blocks.end());
    }
    std::vector<TestPointResult> results;
    results.reserve(all_blocks.size());
    for (const TestPointBlock& block : all_blocks) _analyze_block(block, settings, results);
    return results;
}

SummaryReport batch_report(const std::vector<TestPointResult>& results, const CliOptions& options) {
    return build_summary_report(results, options.files, report_settings(options));
}

std::string batch_report_text(const std::vector<TestPointResult>& results, const CliOptions& options) {
    return report_text(batch_report(results, options).lines);
}

}  // namespace korax
