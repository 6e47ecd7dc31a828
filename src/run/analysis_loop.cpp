#include "run/analysis_loop.h"

#include <utility>

#include "input/selection.h"
#include "run/parallel_batch.h"

namespace korax {

std::size_t analyze_in_order(std::span<const TestPointBlock> blocks, std::span<TestPointResult> results,
                             const InOrderHooks& hooks) {
    for (std::size_t idx = 0; idx < blocks.size(); ++idx) {
        if (hooks.cancelled()) return idx;
        const AnalysisSettings settings = hooks.settings();
        results[idx] = hooks.analyze(blocks[idx], settings);
        hooks.analysed(idx);
    }
    return blocks.size();
}

std::vector<TestPointResult> analyze_all(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                                         unsigned jobs) {
    std::vector<TestPointResult> results(blocks.size());
    analyze_batch_parallel(blocks, settings, results, jobs);
    return results;
}

AnalysedRun analyse_files(const std::vector<std::string>& files, const AnalysisSettings& settings,
                          unsigned jobs) {
    return analyse_selection(read_selection(files, {.threads = jobs}), settings, jobs);
}

AnalysedRun analyse_selection(Selection&& selection, const AnalysisSettings& settings, unsigned jobs) {
    AnalysedRun run;
    run.results = analyze_all(selection.blocks, settings, jobs);
    run.files = std::move(selection.files);
    run.origins = std::move(selection.origins);
    return run;
}

}  // namespace korax
