// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Layout pieces shared by the builders of the main window. Spacings are space
// outside a widget; Qt's own layout spacing is switched off throughout.

#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

namespace korax {

// A row of the main window: a widget across the full width, at its natural
// height unless `grows`, whose layout margins are the spacing outside the row.
template <typename Layout>
Layout* add_row(QWidget* rows, const char* name, int left, int top, int right, int bottom,
                bool grows = false) {
    auto* frame = new QWidget(rows);
    frame->setObjectName(name);
    if (!grows) frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    static_cast<QBoxLayout*>(rows->layout())->addWidget(frame, grows ? 1 : 0);
    auto* layout = new Layout(frame);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    return layout;
}

// A row holding a grid at its left end whose columns keep their natural widths.
inline QGridLayout* add_grid_row(QWidget* rows, const char* name, int above_below) {
    auto* panel = add_row<QHBoxLayout>(rows, name, 0, above_below, 0, above_below);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    panel->addLayout(grid);
    panel->addStretch(1);
    return grid;
}

// A grid cell holding `widget` with the given space around it.
inline QLayout* padded(QWidget* widget, int left, int top, int right, int bottom,
                       Qt::Alignment alignment = {}) {
    auto* cell = new QHBoxLayout;
    cell->setContentsMargins(left, top, right, bottom);
    cell->setSpacing(0);
    cell->addWidget(widget, 0, alignment);
    return cell;
}

}  // namespace korax
