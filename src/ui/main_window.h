// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The top-level widget of the program. Its close request goes to the
// application object instead of Qt's default handling.

#include <functional>

#include <QStringList>
#include <QWidget>

namespace korax {

class MainWindow final : public QWidget {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Files dropped on `child`, which would take them as text of its own (the
    // results area), go to on_files_dropped as well.
    void take_file_drops_from(QWidget* child);

    // Runs on the window's close request; it may delete this window, or return
    // false to keep it open for now.
    std::function<bool()> on_close_request;
    // Runs with the local files dropped on the window, in the order given.
    std::function<void(const QStringList& files)> on_files_dropped;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace korax
