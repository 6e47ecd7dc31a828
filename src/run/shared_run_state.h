// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state shared between the GUI thread and a run's worker. The application
// and every worker hold it through a shared_ptr, so a worker that outlives the
// window never touches freed memory.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "model/analysis.h"
#include "model/settings.h"

namespace korax {

// The result array of a run that nothing shows any more, kept for the next run:
// its pages are in memory already, where a new array would take fresh pages
// that the kernel zeroes first. The window holds
// one array while a run fills another anyway, so the spare raises no peak: a run
// that takes it needs no other, and one that cannot use it lets it go first.
class ResultArrays {
public:
    // An array of `n` results for a run to fill, each slot holding whatever an
    // earlier run left there. The spare is taken when it has room for `n` and not
    // more than twice that; otherwise it is let go before a new array is made.
    std::vector<TestPointResult> take(std::size_t n) {
        std::vector<TestPointResult> array;
        {
            std::lock_guard lock(lock_);
            array.swap(spare_);
        }
        const std::size_t room = array.capacity();
        if (room < n || room - n > n) std::vector<TestPointResult>().swap(array);
        // The run writes every slot, so only those past the spare's last size are
        // written here: keeping its size rather than clearing it spares a pass over all.
        array.resize(n);
        return array;
    }

    // Any thread. One spare at a time: the larger is kept, the other let go.
    void give_back(std::vector<TestPointResult> array) {
        std::lock_guard lock(lock_);
        if (array.capacity() > spare_.capacity()) array.swap(spare_);
    }

private:
    std::mutex lock_;
    std::vector<TestPointResult> spare_;  // guarded by lock_
};

struct SharedRunState {
    std::atomic<bool> cancel_requested{false};
    std::mutex settings_lock;
    // The one record of the settings: the window's panels write it, the worker
    // reads its analysis part before each test point, the report prints it.
    RunSettings settings;  // guarded by settings_lock
    // Where a run's result array goes once nothing shows it, for the next run.
    ResultArrays result_arrays;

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
