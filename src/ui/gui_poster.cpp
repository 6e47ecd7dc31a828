// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gui_poster.h"

#include <QMetaObject>
#include <chrono>

namespace korax {

std::shared_ptr<GuiPoster> GuiPoster::create(QObject* context, RunView* view) {
    return std::shared_ptr<GuiPoster>(new GuiPoster(context, view));
}

namespace {

// Long enough that a slice runs hundreds of progress calls, short enough that
// the window stays smooth.
constexpr auto RUN_SLICE = std::chrono::milliseconds(8);

}  // namespace

void GuiPoster::post(GuiCall call) {
    std::lock_guard lock(mutex_);
    if (!view_) return;
    queue_.push_back(std::move(call));
    if (!run_scheduled_) schedule_run();
}

void GuiPoster::schedule_run() {
    run_scheduled_ = true;
    QMetaObject::invokeMethod(
        context_, [self = shared_from_this()] { self->run_queued(); }, Qt::QueuedConnection);
}

void GuiPoster::run_queued() {
    const auto until = std::chrono::steady_clock::now() + RUN_SLICE;
    while (true) {
        GuiCall call;
        RunView* view;
        {
            std::lock_guard lock(mutex_);
            if (!view_ || queue_.empty()) {
                run_scheduled_ = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                schedule_run();  // behind whatever else waits in the event loop
                return;
            }
            call = std::move(queue_.front());
            queue_.pop_front();
            view = view_;
        }
        // close() runs on this thread too, so the view cannot go away during the call.
        call(*view);
    }
}

void GuiPoster::close() {
    std::deque<GuiCall> dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    view_ = nullptr;
    dropped.swap(queue_);
}

}  // namespace korax
