// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shown_path.h"

#include <QDir>

namespace korax {

// Rewrites separators for display; the UTF-8 and list forms both go through the QString form, and
// the list keeps its order.
QString shown_path(const QString& path) { return QDir::toNativeSeparators(path); }

QString shown_path(const std::string& utf8_path) { return shown_path(QString::fromStdString(utf8_path)); }

QStringList shown_paths(const QStringList& paths) {
    QStringList shown;
    shown.reserve(paths.size());
    for (const QString& path : paths) shown << shown_path(path);
    return shown;
}

}  // namespace korax
