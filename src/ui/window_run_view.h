// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window side of a run: the worker's posted calls, run on the GUI thread
// against the application's widgets.

#include <chrono>

#include "run/analysis_run.h"

namespace korax {

class VOVIzurororApp;

class WindowRunView : public RunView {
public:
    explicit WindowRunView(VOVIzurororApp& app) : app_(app) {}

    void set_progress_maximum(std::size_t maximum) override;
    void set_progress_value(std::size_t value) override;
    void set_progress_text(const std::string& text) override;
    void redraw() override;
    void display_results(std::shared_ptr<const AnalyzedRun> run, PreparedSummary summary) override;
    void show_run_failure(const RunFailure& failure) override;
    void run_ended() override;

private:
    static constexpr std::chrono::milliseconds REPAINT_INTERVAL{30};
    VOVIzurororApp& app_;
    std::chrono::steady_clock::time_point last_repaint_{};
};

}  // namespace korax
