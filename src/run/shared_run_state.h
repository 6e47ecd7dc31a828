// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state shared between the GUI thread and a run's worker. The application
// and every worker hold it through a shared_ptr, so a worker that outlives the
// window never touches freed memory.

#include <atomic>
#include <mutex>

#include "model/analysis.h"

namespace korax {

struct SharedRunState {
    std::atomic<bool> cancel_requested{false};
    std::mutex settings_lock;
    AnalysisSettings settings;  // guarded by settings_lock

    AnalysisSettings copy_settings() {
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
