#pragma once
// Carries a worker's GuiCalls to the GUI thread's event loop, in posting order.
// Closed before the window goes away: calls posted or still queued after that
// never run, so a worker that outlives the window touches nothing of it.

#include <QObject>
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

    QObject* context_;
    std::mutex mutex_;
    RunView* view_;  // guarded by mutex_; null once closed
};

}  // namespace korax
