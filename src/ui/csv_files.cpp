// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/csv_files.h"

#include <QFileInfo>

namespace korax {

// Sorts paths into CSV files and the rest by asking the file system about each one.
bool is_csv_file(const QString& path) {
    const QFileInfo info(path);
    // suffix() is what follows the last dot: "a.CSV" passes, "a.csv.txt" does not, and isFile()
    // turns away a folder named "x.csv".
    return info.isFile() && info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

CsvSplit split_csv_files(const QStringList& paths) {
    CsvSplit split;
    for (const QString& path : paths) {
        if (is_csv_file(path))
            split.csv << QFileInfo(path).absoluteFilePath();
        else
            split.others << path;
    }
    return split;
}

}  // namespace korax
