// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include "text/message_text.h"
#include "ui/csv_files.h"
#include "ui/dialogs.h"
#include "ui/panel_layout.h"
#include "ui/shown_path.h"
#include "ui/vovizuroror_app.h"

namespace korax {

namespace {

// Rows of the list box as this style draws them, so that four rows fit exactly.
int listbox_height(QListWidget* listbox, int lines) {
    listbox->addItem(QStringLiteral("X"));
    const int row = listbox->sizeHintForRow(0);
    listbox->clear();
    return row * lines + 2 * listbox->frameWidth();
}

}  // namespace

void VOVIzurororApp::_build_file_ui() {
    auto* panel = add_row<QHBoxLayout>(window_rows, "file_panel", 0, 8, 0, 8);
    QWidget* frame = panel->parentWidget();

    const struct {
        const char* name;
        const char* text;
        void (VOVIzurororApp::*handler)();
    } buttons[] = {
        {"choose_files_btn", "Choose files", &VOVIzurororApp::select_files},
        {"reset_files_btn", "Reset files", &VOVIzurororApp::reset_file_selection},
        {"reset_path_btn", "Reset files and path", &VOVIzurororApp::reset_path_and_files},
    };
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(spec.text, frame);
        button->setObjectName(spec.name);
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, handler = spec.handler] { (this->*handler)(); });
        panel->addSpacing(4);
        panel->addWidget(button, 0, Qt::AlignVCenter);
        panel->addSpacing(4);
    }

    file_listbox = new QListWidget(frame);
    file_listbox->setObjectName("file_listbox");
    file_listbox->setAccessibleName("Chosen files");
    file_listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    file_listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Six files of one deep folder differ at the end: cut in the middle, the
    // whole path in the tooltip.
    file_listbox->setTextElideMode(Qt::ElideMiddle);
    file_listbox->setFixedHeight(listbox_height(file_listbox, 4));
    file_listbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* list_cell = new QVBoxLayout;
    list_cell->setContentsMargins(0, 4, 0, 4);
    list_cell->addWidget(file_listbox, 0, Qt::AlignTop);
    panel->addLayout(list_cell, 1);
}

void VOVIzurororApp::select_files() {
    const QString directory = path && !path->isEmpty() ? *path : QDir::currentPath();
    open_files(dialogs.open_file_names(root, "Select CSV files", directory, "CSV (*.csv)"));
}

void VOVIzurororApp::open_files(const QStringList& files) {
    if (files.isEmpty()) return;
    path = QFileInfo(files.front()).path();
    selected_files = files;
    _refresh_listbox();
}

void VOVIzurororApp::open_dropped_files(const QStringList& files) {
    const CsvSplit split = split_csv_files(files);
    open_files(split.csv);
    if (split.others.isEmpty()) return;
    QStringList shown;
    for (const QString& file : split.others)
        shown << QString::fromStdString(message_text(shown_path(file).toStdString()));
    dialogs.warning(root, "Not opened",
                    QStringLiteral("Only CSV files can be opened; not opened: %1.")
                        .arg(shown.join(QStringLiteral(", "))));
}

void VOVIzurororApp::reset_file_selection() {
    selected_files = QStringList();
    _refresh_listbox();
}

void VOVIzurororApp::reset_path_and_files() {
    path.reset();
    selected_files = QStringList();
    _refresh_listbox();
}

void VOVIzurororApp::_refresh_listbox() {
    file_listbox->clear();
    for (const QString& file : selected_files) {
        auto* item = new QListWidgetItem(shown_path(file), file_listbox);
        item->setToolTip(shown_path(file));
    }
}

}  // namespace korax
