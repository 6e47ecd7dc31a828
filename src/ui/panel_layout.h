// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Layout pieces shared by the rows of the main window. Spacings are space
// outside a widget; Qt's own layout spacing is switched off throughout.

#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

namespace korax {

// The layout of `row`, a row of the main window across its full width, at its
// natural height unless `grows`: its margins are the spacing outside the row.
template <typename Layout>
Layout* row_layout(QWidget* row, const char* name, int left, int top, int right, int bottom,
                   bool grows = false) {
    row->setObjectName(name);
    if (!grows) row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new Layout(row);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    return layout;
}

// The layout of a row holding a grid at its left end whose columns keep their
// natural widths; returns the grid.
inline QGridLayout* grid_row_layout(QWidget* row, const char* name, int above_below) {
    auto* panel = row_layout<QHBoxLayout>(row, name, 0, above_below, 0, above_below);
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
