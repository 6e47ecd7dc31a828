// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of the files named on the command line or dropped on the window are
// measurement files that "Choose files" could have chosen.

#include <QString>
#include <QStringList>

namespace korax {

// An existing file (or a link to one) whose name ends in ".csv", in any case,
// as the file dialog's "CSV (*.csv)" offers them.
bool is_csv_file(const QString& path);

struct CsvSplit {
    QStringList csv;     // as absolute paths, as the file dialog returns them, in the given order
    QStringList others;  // as given, in the given order
};
CsvSplit split_csv_files(const QStringList& paths);

}  // namespace korax
