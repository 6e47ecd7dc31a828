// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A path as the window shows it: with the platform's own separators, so that a
// Windows user reads C:\Messungen\hall.csv. For display only: the paths kept,
// read, exported and printed by korax-cli stay as they were given.

#include <string>

#include <QString>
#include <QStringList>

namespace korax {

QString shown_path(const QString& path);
QString shown_path(const std::string& utf8_path);
QStringList shown_paths(const QStringList& paths);

}  // namespace korax
