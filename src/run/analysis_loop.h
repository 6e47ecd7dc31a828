// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loops over a run's test points: analyze_in_order for the window's run,
// analyse_files for korax-cli's batch, analyze_all for the level changes. Results
// go into an array the caller has sized, slot i for test point i, so that a
// parallel batch can fill the same array.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "input/selection.h"
#include "model/analysis.h"
#include "model/analyzed_run.h"
#include "report/summary_stats.h"
#include "run/progress.h"

namespace korax {

// korax-cli's batch run: the analysed run, and the report's share of the work
// that the analysis did beside it (report/summary_stats.h), which the first
// report of the run takes (prepare_summary).
struct FedRun : AnalyzedRun {
    std::shared_ptr<SummaryFeed> summary_feed;
};

using AnalyzeTestPoint = std::function<TestPointResult(const TestPointBlock&, const AnalysisSettings&)>;

struct InOrderHooks {
    // Asked before each test point; true ends the loop before it.
    std::function<bool()> cancelled = [] { return false; };
    // The settings for the next test point, copied afresh before each one.
    std::function<AnalysisSettings()> settings;
    // After test point `index` (0-based) has its result.
    std::function<void(std::size_t index)> analyzed = [](std::size_t) {};
    AnalyzeTestPoint analyze = analyze_test_point;
};

// Analyses blocks[i] into results[i] in test-point order; `results` is at least
// as long as `blocks`. Returns how many test points were analysed.
std::size_t analyze_in_order(std::span<const TestPointBlock> blocks, std::span<TestPointResult> results,
                             const InOrderHooks& hooks);

// Every test point with the same settings, result i for test point i, on
// batch_threads(jobs) threads (run/parallel_batch.h); the same results for any jobs.
std::vector<TestPointResult> analyze_all(std::span<const TestPointBlock> blocks,
                                         const AnalysisSettings& settings, unsigned jobs = 1);

// What a batch's reader takes down besides the test points (ReadOptions).
struct BatchReadExtras {
    bool list_empty_fields = false;  // the notes list every empty field
    bool digest = false;             // the run's inputs: each file's size and SHA-256
};

// Reads `files` and analyses every test point with `settings`, both on `jobs`
// threads (0: one per core): what korax-cli runs. Each test point is analysed as
// soon as it is read and then let go, so that the test points are never all held
// beside their results. `read` sees the selection (files, origins, notes and
// digests, no blocks) once everything is read. Throws MeasurementFileError for
// the first file that cannot be read.
// `progress` hears as the test points come in: done of the estimated total
// (run/read_progress.h). Each piece's results are fed to the report
// (SummaryFeed) while the next piece is analysed; the run's summary_feed holds
// what they gave.
FedRun analyze_files(const std::vector<std::string>& files, const AnalysisSettings& settings,
                     unsigned jobs = 1, const std::function<void(const Selection&)>& read = {},
                     const ProgressCallback& progress = {}, const BatchReadExtras& extras = {});

// read_selection on `jobs` threads, telling `progress` how many test points are
// read of the estimated total as analyse_files does; the same selection.
Selection read_files(const std::vector<std::string>& files, unsigned jobs,
                     const ProgressCallback& progress = {});

}  // namespace korax
