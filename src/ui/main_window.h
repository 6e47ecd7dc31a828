// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The top-level widget of the program: it holds the rows of the window, top
// to bottom, and they scroll where the window is smaller than they need (a
// small screen at a large scale). Its close request and the files dropped on it
// go to the application object instead of Qt's default handling.

#include <functional>

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace korax {

class MainWindow final : public QWidget {
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The parent of every row.
    QWidget* rows() const { return rows_; }
    // Puts `row`, a child of rows(), below the others, at its natural height
    // unless it `grows` into the height the others leave.
    void add_row(QWidget* row, bool grows = false);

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

private:
    QWidget* rows_;
    QVBoxLayout* rows_layout_;
};

}  // namespace korax
