#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace korax {

QStringList QtDialogs::open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                       const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, directory, filter);
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

}  // namespace korax
