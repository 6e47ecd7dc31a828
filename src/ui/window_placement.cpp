// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace korax {

// Fits a window's outer frame into the free area of a screen. place_window adds the decoration to
// the wanted client size, lets frame_within shrink and shift the sum, and takes the decoration off
// again.
QRect frame_within(QRect frame, const QRect& free) {
    frame.setSize(frame.size().boundedTo(free.size()));
    // QRect::right() is left + width - 1, hence the + 1: in a free area of 0 to 1919, a frame 1000
    // wide starts at 920 at most. Shrinking first keeps the upper bound from falling below the
    // lower, which std::clamp requires.
    frame.moveLeft(std::clamp(frame.left(), free.left(), free.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), free.top(), free.bottom() + 1 - frame.height()));
    return frame;
}

QSize window_decoration(QWidget* window) {
    if (window->isVisible()) return window->frameGeometry().size() - window->size();
    // A hidden widget reports no frame; its native window (made here if need be) knows it.
    window->winId();
    const QWindow* native = window->windowHandle();
    if (native == nullptr) return {};
    const QMargins margins = native->frameMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void place_window(QWidget* window, QPoint top_left, QSize size) {
    const QSize decoration = window_decoration(window);
    QRect frame(top_left, size + decoration);
    const QScreen* screen = QGuiApplication::screenAt(top_left);
    if (screen == nullptr) screen = window->screen();
    if (screen != nullptr) frame = frame_within(frame, screen->availableGeometry());
    // resize() takes the client size, while move() places the frame.
    window->resize(frame.size() - decoration);
    window->move(frame.topLeft());
}

}  // namespace korax
