// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file selection row: "Choose files", "Reset files", "Reset files and
// path" and the list of the chosen files. Its buttons only say that they were
// pressed; the list shows what it is given.

#include <QStringList>
#include <QWidget>

class QListWidget;

namespace korax {

class FilePanel final : public QWidget {
    Q_OBJECT

public:
    explicit FilePanel(QWidget* parent);

    // The list shows `files`, in order, as the window shows paths.
    void show_files(const QStringList& files);

signals:
    void choose_files_pressed();
    void reset_files_pressed();
    void reset_path_pressed();

private:
    QListWidget* listbox_;
};

}  // namespace korax
