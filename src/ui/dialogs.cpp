// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace korax {

QStringList QtDialogs::open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                       const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, directory, filter);
}

QString QtDialogs::save_file_name(QWidget* parent, const QString& title, const QString& proposed,
                                  const QString& filter, const QString& suffix) {
    // An object rather than getSaveFileName, which has no default suffix.
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

}  // namespace korax
