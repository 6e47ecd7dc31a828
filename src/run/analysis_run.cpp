#include "run/analysis_run.h"

#include <utility>

#include "input/measurement_file.h"

namespace korax {

namespace {

std::string progress_text(std::size_t k, std::size_t n) {
    return "Progress: " + std::to_string(k) + " / " + std::to_string(n);
}

// Reads every file before anything is analysed; the first failure ends the run.
bool read_all(const std::vector<std::string>& files, std::vector<TestPointBlock>& all_blocks,
              RunFailure& failure) {
    try {
        all_blocks = read_selection(files);
        return true;
    } catch (const MeasurementFileError& e) {
        failure = {e.path(), e.line(), e.reason()};
        return false;
    }
}

}  // namespace

std::string run_failure_message(const RunFailure& failure) {
    std::string text = "Could not read " + failure.path;
    if (failure.line > 0) text += ", line " + std::to_string(failure.line);
    text += ": " + failure.reason;
    if (text.back() != '.') text += '.';
    return text;
}

void process(const std::vector<std::string>& files, const std::shared_ptr<SharedRunState>& shared,
             const PostToGui& post, const AnalyzeBlock& analyze) {
    std::vector<TestPointResult> results;
    std::vector<TestPointBlock> all_blocks;
    RunFailure failure;
    if (!read_all(files, all_blocks, failure)) {
        post([failure](RunView& view) { view.show_run_failure(failure); });
        post([](RunView& view) { view.run_ended(); });
        return;
    }

    const std::size_t total_blocks = all_blocks.size();
    results.reserve(total_blocks);
    post([n = total_blocks](RunView& view) {
        view.set_progress_maximum(n);
        view.set_progress_value(0);
        view.set_progress_text(progress_text(0, n));
        view.redraw();
    });

    for (std::size_t idx = 0; idx < total_blocks; ++idx) {
        if (shared->cancel_requested.load()) {
            post([](RunView& view) { view.set_progress_text("Calculation aborted!"); });
            break;
        }
        const AnalysisSettings settings = shared->copy_settings();
        analyze(all_blocks[idx], settings, results);
        if (idx % 10 == 0 || idx == total_blocks - 1) {
            post([k = idx + 1, n = total_blocks](RunView& view) {
                view.set_progress_value(k);
                view.set_progress_text(progress_text(k, n));
                view.redraw();
            });
        }
    }
    std::vector<TestPointBlock>().swap(all_blocks);

    // One reading decides: a cancel during the last test point still counts.
    const bool cancelled = shared->cancel_requested.load();
    if (!cancelled) {
        post([records = std::make_shared<std::vector<TestPointResult>>(std::move(results))](RunView& view) {
            view.display_results(std::move(*records));
        });
    }
    post([](RunView& view) { view.set_progress_value(0); });
    if (!cancelled) post([](RunView& view) { view.set_progress_text(progress_text(0, 0)); });
    post([](RunView& view) { view.run_ended(); });
}

}  // namespace korax
