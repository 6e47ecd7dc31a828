// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The top-level widget of the program. Its close request goes to the
// application object instead of Qt's default handling.

#include <functional>

#include <QWidget>

namespace korax {

class MainWindow final : public QWidget {
public:
    using QWidget::QWidget;

    // Runs on the window's close request; it may delete this window, or return
    // false to keep it open for now.
    std::function<bool()> on_close_request;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace korax
