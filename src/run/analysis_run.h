// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The worker side of an analysis run. It knows no GUI toolkit: every change of
// the window is handed to `post` as a GuiCall, which the GUI thread runs later,
// one at a time, in posting order.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/analyzed_run.h"
#include "report/summary_stats.h"
#include "run/analysis_loop.h"
#include "run/shared_run_state.h"

namespace korax {

// Why a run ended without analysing anything: a file could not be read.
struct RunFailure {
    std::string path;
    std::size_t line = 0;  // 1-based; 0 when the whole file is to blame
    std::string reason;
};

// "Could not read /data/room1.csv, line 15: key "Band" is not a number."
std::string run_failure_message(const RunFailure& failure);

// What the worker asks of the window. Called only on the GUI thread.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void set_progress_maximum(std::size_t maximum) = 0;
    virtual void set_progress_value(std::size_t value) = 0;
    virtual void set_progress_text(const std::string& text) = 0;
    virtual void redraw() = 0;
    // Hands over the run's records with their origins, and the report's parts that
    // take time for a long run, prepared on the worker; the worker no longer touches them.
    // The records are never changed; once their last holder lets them go, their
    // result array goes back to the run state for a later run to fill.
    virtual void display_results(std::shared_ptr<const AnalyzedRun> run, PreparedSummary summary) = 0;
    virtual void show_run_failure(const RunFailure& failure) = 0;
    // The last call of every run, however it ended.
    virtual void run_ended() = 0;
};

using GuiCall = std::function<void(RunView&)>;
using PostToGui = std::function<void(GuiCall)>;

// The body of the worker thread of one run over `files` (the copy taken at
// the press). `shared` is read for the cancel flag and copied for the settings
// before each test point; `analyze` is analyze_test_point except in tests.
void process(const std::vector<std::string>& files, const std::shared_ptr<SharedRunState>& shared,
             const PostToGui& post, const AnalyzeTestPoint& analyze = analyze_test_point);

}  // namespace korax
