// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/analysis_run.h"

#include <atomic>
#include <new>
#include <utility>

#include "input/measurement_file.h"
#include "input/read_notes.h"
#include "input/selection.h"
#include "text/message_text.h"

namespace korax {

namespace {

std::string progress_text(std::size_t k, std::size_t n) {
    return "Progress: " + std::to_string(k) + " / " + std::to_string(n);
}

enum class ReadOutcome { read, failed, cancelled };

// Reads every file before anything is analysed; the first failure ends the run.
// "Cancel" also ends a read that waits for a pipe or a device. The bytes are
// hashed as they are read: a PDF report of the run, asked for later, lists them.
ReadOutcome read_all(const std::vector<std::string>& files, const std::atomic<bool>& cancel,
                     Selection& selection, RunFailure& failure) {
    try {
        selection = read_selection(files, {.cancel = &cancel, .list_empty_fields = true, .digest = true});
        return ReadOutcome::read;
    } catch (const MeasurementFileError& e) {
        failure = {e.path(), e.line(), e.reason()};
        return ReadOutcome::failed;
    } catch (const ReadCancelled&) {
        return ReadOutcome::cancelled;
    }
}

// The files a run reads, as a failure of them all names them.
std::string files_named(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "" : ", ") + file;
    return text;
}

// Shares a finished run with the window, its exports and its test-point window;
// when the last of them lets it go, its result array goes back to `shared`.
std::shared_ptr<const AnalyzedRun> share_run(AnalyzedRun run, const std::shared_ptr<SharedRunState>& shared) {
    return {new AnalyzedRun(std::move(run)), [shared](AnalyzedRun* gone) {
                shared->result_arrays.give_back(std::move(gone->results));
                delete gone;
            }};
}

void analyze_selection(Selection& selection, const std::shared_ptr<SharedRunState>& shared,
                       const PostToGui& post, const AnalyzeTestPoint& analyze) {
    const std::size_t total_blocks = selection.blocks.size();
    AnalyzedRun run;
    run.results = shared->result_arrays.take(total_blocks);
    InOrderHooks hooks;
    hooks.cancelled = [&] {
        if (!shared->cancel_requested.load()) return false;
        post([](RunView& view) { view.set_progress_text("Calculation aborted!"); });
        return true;
    };
    hooks.settings = [&] { return shared->copy_settings(); };
    hooks.analyzed = [&](std::size_t idx) {
        if (idx % 10 == 0 || idx == total_blocks - 1) {
            post([k = idx + 1, n = total_blocks](RunView& view) {
                view.set_progress_value(k);
                view.set_progress_text(progress_text(k, n));
                view.redraw();
            });
        }
    };
    hooks.analyze = analyze;
    const std::size_t analyzed = analyze_in_order(selection.blocks, run.results, hooks);
    std::vector<TestPointBlock>().swap(selection.blocks);

    // One reading decides: a cancel during the last test point still counts.
    const bool cancelled = shared->cancel_requested.load();
    if (cancelled) {
        shared->result_arrays.give_back(std::move(run.results));  // never shown
    } else {
        run.results.resize(analyzed);
        run.read_notes = read_note_lines(selection);
        run.empty_fields = empty_field_origins(selection);
        run.files = std::move(selection.files);
        run.origins = std::move(selection.origins);
        run.inputs = std::move(selection.digest);
        // Prepared here: for a million test points it takes a few hundred
        // milliseconds, which the window would otherwise stand still for.
        auto summary = std::make_shared<PreparedSummary>(prepare_summary(run.results));
        post([shown = share_run(std::move(run), shared), summary](RunView& view) {
            view.display_results(shown, std::move(*summary));
        });
    }
    post([](RunView& view) { view.set_progress_value(0); });
    if (!cancelled) post([](RunView& view) { view.set_progress_text(progress_text(0, 0)); });
}

}  // namespace

std::string run_failure_message(const RunFailure& failure) {
    std::string text = "Could not read " + message_text(failure.path);
    if (failure.line > 0) text += ", line " + std::to_string(failure.line);
    text += ": " + failure.reason;
    if (text.back() != '.') text += '.';
    return text;
}

void process(const std::vector<std::string>& files, const std::shared_ptr<SharedRunState>& shared,
             const PostToGui& post, const AnalyzeTestPoint& analyze) {
    Selection selection;
    RunFailure failure;
    switch (read_all(files, shared->cancel_requested, selection, failure)) {
    case ReadOutcome::read:
        break;
    case ReadOutcome::failed:
        post([failure](RunView& view) { view.show_run_failure(failure); });
        post([](RunView& view) { view.run_ended(); });
        return;
    case ReadOutcome::cancelled:
        post([](RunView& view) { view.set_progress_text("Calculation aborted!"); });
        post([](RunView& view) { view.set_progress_value(0); });
        post([](RunView& view) { view.run_ended(); });
        return;
    }

    post([n = selection.blocks.size()](RunView& view) {
        view.set_progress_maximum(n);
        view.set_progress_value(0);
        view.set_progress_text(progress_text(0, n));
        view.redraw();
    });

    // The results may not fit where the test points did: that ends the run as a
    // failed read does, not the program.
    try {
        analyze_selection(selection, shared, post, analyze);
    } catch (const std::bad_alloc&) {
        std::vector<TestPointBlock>().swap(selection.blocks);
        failure = {files_named(files), 0, "too large to hold in memory"};
        post([failure](RunView& view) { view.show_run_failure(failure); });
        post([](RunView& view) { view.set_progress_value(0); });
        post([](RunView& view) { view.set_progress_text(progress_text(0, 0)); });
    }
    post([](RunView& view) { view.run_ended(); });
}

}  // namespace korax
