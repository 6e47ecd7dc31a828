// SPDX-License-Identifier: GPL-3.0-or-later
// The file selection: what the file panel's buttons, korax FILE... and drops choose.

#include <QDir>
#include <QFileInfo>

#include "text/message_text.h"
#include "ui/csv_files.h"
#include "ui/dialogs.h"
#include "ui/file_panel.h"
#include "ui/main_window.h"
#include "ui/shown_path.h"
#include "ui/vovizuroror_app.h"

namespace korax {

// Keeps the chosen files and their folder, and has the panel fill its list anew after a change.
// The dialog and drops both end in open_files, which replaces the selection as a whole instead of
// adding to it. The resets empty the selection, and one of them forgets the folder as well.
void VOVIzurororApp::select_files() {
    const QString directory = path && !path->isEmpty() ? *path : QDir::currentPath();
    open_files(dialogs.open_file_names(root, "Select CSV files", directory, "CSV (*.csv)"));
}

void VOVIzurororApp::open_files(const QStringList& files) {
    // A cancelled dialog, or a drop without CSV files, ends here and leaves the earlier selection
    // and folder as they were.
    if (files.isEmpty()) return;
    // The first file alone decides where the next dialog starts: for /a/x.csv and /b/y.csv that is
    // /a.
    path = QFileInfo(files.front()).path();
    selected_files = files;
    _refresh_listbox();
}

void VOVIzurororApp::open_dropped_files(const QStringList& files) {
    const CsvSplit split = split_csv_files(files);
    // Opened before the warning, which blocks until it is dismissed, so the list already shows the
    // new files behind it.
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

void VOVIzurororApp::_refresh_listbox() { file_panel_->show_files(selected_files); }

}  // namespace korax
