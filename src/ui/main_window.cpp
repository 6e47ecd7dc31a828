// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QCloseEvent>

namespace korax {

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!on_close_request) {
        QWidget::closeEvent(event);
        return;
    }
    event->accept();
    // The handler deletes this window: nothing of it may be touched afterwards.
    const auto handler = on_close_request;
    handler();
}

}  // namespace korax
