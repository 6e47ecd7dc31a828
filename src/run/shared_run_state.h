// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state shared between the GUI thread and a run's worker. The application
// and every worker hold it through a shared_ptr, so a worker that outlives the
// window never touches freed memory.

#include <atomic>
#include <mutex>

#include "model/settings.h"

namespace korax {

struct SharedRunState {
    std::atomic<bool> cancel_requested{false};
    std::mutex settings_lock;
    // The one record of the settings: the window's panels write it, the worker
    // reads its analysis part before each test point, the report prints it.
    RunSettings settings;  // guarded by settings_lock

    // What the next test point is analysed with.
    AnalysisSettings copy_settings() {
        std::lock_guard lock(settings_lock);
        return settings.analysis;
    }

    RunSettings copy_run_settings() {
        std::lock_guard lock(settings_lock);
        return settings;
    }

    template <typename Change>
    void change_settings(Change&& change) {
        std::lock_guard lock(settings_lock);
        change(settings);
    }
};

}  // namespace korax
