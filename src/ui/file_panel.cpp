// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_panel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include "ui/panel_layout.h"
#include "ui/shown_path.h"

namespace korax {

namespace {

// Rows of the list box as this style draws them, so that four rows fit exactly.
int listbox_height(QListWidget* listbox, int lines) {
    // An empty list has no row to measure, so a sample row is put in and taken out again. The
    // clear() would drop real entries too: call this only while the list is still empty.
    listbox->addItem(QStringLiteral("X"));
    const int row = listbox->sizeHintForRow(0);
    listbox->clear();
    // The frame counts twice, above and below: rows of 18 pixels, 4 lines and a frame of 1 give 18
    // * 4 + 2 * 1 = 74.
    return row * lines + 2 * listbox->frameWidth();
}

}  // namespace

FilePanel::FilePanel(QWidget* parent) : QWidget(parent) {
    auto* panel = row_layout<QHBoxLayout>(this, "file_panel", 0, 8, 0, 8);

    const struct {
        const char* name;
        const char* text;
        void (FilePanel::*pressed)();
    } buttons[] = {
        {"choose_files_btn", "Choose files", &FilePanel::choose_files_pressed},
        {"reset_files_btn", "Reset files", &FilePanel::reset_files_pressed},
        {"reset_path_btn", "Reset files and path", &FilePanel::reset_path_pressed},
    };
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(spec.text, this);
        button->setObjectName(spec.name);
        // The click is connected straight to the panel's own signal, with no slot between; the
        // checked flag that clicked carries is dropped, as these signals take no argument.
        QObject::connect(button, &QPushButton::clicked, this, spec.pressed);
        panel->addSpacing(4);
        panel->addWidget(button, 0, Qt::AlignVCenter);
        panel->addSpacing(4);
    }

    listbox_ = new QListWidget(this);
    listbox_->setObjectName("file_listbox");
    listbox_->setAccessibleName("Chosen files");
    // Without scroll bars the four rows keep the full height and width; the wheel and the arrow
    // keys still reach later files.
    listbox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listbox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Six files of one deep folder differ at the end: cut in the middle, the
    // whole path in the tooltip.
    listbox_->setTextElideMode(Qt::ElideMiddle);
    listbox_->setFixedHeight(listbox_height(listbox_, 4));
    listbox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* list_cell = new QVBoxLayout;
    list_cell->setContentsMargins(0, 4, 0, 4);
    list_cell->addWidget(listbox_, 0, Qt::AlignTop);
    // The stretch of 1 gives the list the width that the buttons, added with 0, leave over.
    panel->addLayout(list_cell, 1);
}

void FilePanel::show_files(const QStringList& files) {
    listbox_->clear();
    for (const QString& file : files) {
        // Naming the list as parent appends the item and makes the list its owner, so the clear()
        // of the next call deletes it.
        auto* item = new QListWidgetItem(shown_path(file), listbox_);
        item->setToolTip(shown_path(file));
    }
}

}  // namespace korax
