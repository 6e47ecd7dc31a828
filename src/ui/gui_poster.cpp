#include "ui/gui_poster.h"

#include <QMetaObject>

namespace korax {

std::shared_ptr<GuiPoster> GuiPoster::create(QObject* context, RunView* view) {
    return std::shared_ptr<GuiPoster>(new GuiPoster(context, view));
}

void GuiPoster::post(GuiCall call) {
    std::lock_guard lock(mutex_);
    if (!view_) return;
    // A queued call to one receiver keeps posting order.
    QMetaObject::invokeMethod(
        context_,
        [self = shared_from_this(), call = std::move(call)] {
            RunView* view;
            {
                std::lock_guard lock(self->mutex_);
                view = self->view_;
            }
            // close() runs on this thread too, so the view cannot go away during the call.
            if (view) call(*view);
        },
        Qt::QueuedConnection);
}

void GuiPoster::close() {
    std::lock_guard lock(mutex_);
    view_ = nullptr;
}

}  // namespace korax
