// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a top-level window opens: inside the free area of its screen (the
// screen less its task bars), with its title bar in view.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace korax {

// `frame` (a window's outer frame) unchanged where it lies inside `free`;
// otherwise no larger than `free` and moved in by no more than it must be.
QRect frame_within(QRect frame, const QRect& free);

// The frame less the client area of `window`, a top-level widget: the
// platform's decoration, known before the window is first shown where the
// platform knows it then (Windows); nothing on a platform that adds it later.
QSize window_decoration(QWidget* window);

// Gives `window` the client size `size` with its frame's upper left corner at
// `top_left`, fitted into the free area of the screen at that corner.
void place_window(QWidget* window, QPoint top_left, QSize size);

}  // namespace korax
