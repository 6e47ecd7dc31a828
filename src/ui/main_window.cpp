// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace korax {

// Shows the rows in a scroll area that fills the window, and hands close requests and file drops
// to callbacks set from outside. Drops come in two ways: as drag events of the window itself, and
// through the event filter on chosen children, which passes them to dropEvent. While a callback is
// unset, closing goes Qt's default way and drops are not taken.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName("window_rows_scroller");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    // Lets the rows widget follow the window's size; otherwise it would stay at its size hint and
    // a row that grows would get no extra height.
    scroller->setWidgetResizable(true);
    rows_ = new QWidget(scroller);
    rows_layout_ = new QVBoxLayout(rows_);
    rows_layout_->setContentsMargins(0, 0, 0, 0);
    rows_layout_->setSpacing(0);
    scroller->setWidget(rows_);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroller);
}

void MainWindow::add_row(QWidget* row, bool grows) { rows_layout_->addWidget(row, grows ? 1 : 0); }

void MainWindow::take_file_drops_from(QWidget* child) { child->installEventFilter(this); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!on_close_request) {
        QWidget::closeEvent(event);
        return;
    }
    // The handler may delete this window: nothing of it may be touched
    // afterwards. The event belongs to the caller.
    const auto handler = on_close_request;
    // Called through the copy, since the member is destroyed with the window if the handler
    // deletes it. False ignores the event, which keeps the window open.
    event->setAccepted(handler());
}

namespace {

QStringList local_files(const QMimeData* data) {
    QStringList files;
    if (data == nullptr) return files;
    // Other URLs are passed over: a drag of one web link and one file gives a list of one.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

// Any local file is taken; which of them are opened is the handler's to say.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (on_files_dropped && !local_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = local_files(event->mimeData());
    if (!on_files_dropped || files.isEmpty()) return;
    event->acceptProposedAction();
    on_files_dropped(files);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and drag move events both derive from QDropEvent, so the cast holds for all
        // three cases.
        auto* drop = static_cast<QDropEvent*>(event);
        // A drag without local files, such as plain text, goes on to the child's own handling.
        if (!on_files_dropped || local_files(drop->mimeData()).isEmpty()) break;
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else
            drop->acceptProposedAction();
        // True ends the event here, so the child never sees the files.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korax
