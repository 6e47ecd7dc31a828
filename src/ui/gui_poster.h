// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carries a worker's GuiCalls to the GUI thread's event loop, in posting order.
// Closed before the window goes away: calls posted or still queued after that
// never run, so a worker that outlives the window touches nothing of it.
//
// The calls wait in a queue of the poster's own; one event at a time runs them
// for a slice of a few milliseconds and then gives the event loop back, so a
// worker that posts faster than the window paints (a progress call every ten
// test points) neither wakes the GUI thread for every call nor keeps its
// timers and input waiting behind a backlog.

#include <QObject>
#include <deque>
#include <memory>
#include <mutex>

#include "run/analysis_run.h"

namespace korax {

class GuiPoster : public std::enable_shared_from_this<GuiPoster> {
public:
    // `context` must outlive every worker (the QApplication); `view` is used
    // on the GUI thread only and only until close().
    static std::shared_ptr<GuiPoster> create(QObject* context, RunView* view);

    void post(GuiCall call);  // any thread
    void close();             // GUI thread

private:
    GuiPoster(QObject* context, RunView* view) : context_(context), view_(view) {}

    void schedule_run();  // with mutex_ held
    void run_queued();    // GUI thread

    QObject* context_;
    std::mutex mutex_;
    RunView* view_;               // guarded by mutex_; null once closed
    std::deque<GuiCall> queue_;   // guarded by mutex_
    bool run_scheduled_ = false;  // guarded by mutex_: an event for run_queued is on its way
};

}  // namespace korax
