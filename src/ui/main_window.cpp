// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QCloseEvent>

namespace korax {

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!on_close_request) {
        QWidget::closeEvent(event);
        return;
    }
    // The handler may delete this window: nothing of it may be touched
    // afterwards. The event belongs to the caller.
    const auto handler = on_close_request;
    event->setAccepted(handler());
}

}  // namespace korax
