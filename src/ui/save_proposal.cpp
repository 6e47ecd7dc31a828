// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/save_proposal.h"

#include <QDir>
#include <QFileInfo>

namespace korax {

// Turns the list of inputs into the path a save dialog starts with, working on strings alone. One
// function builds the name from the first input; the other picks the folder and joins the two.
QString proposed_file_name(const std::vector<std::string>& inputs, const QString& what,
                           const QString& suffix) {
    QString name;
    if (!inputs.empty()) {
        // "hall.2024.csv" gives "hall.2024": only the measurement file's own suffix goes.
        name = QFileInfo(QString::fromStdString(inputs.front())).completeBaseName();
        // The first input is already named, so three inputs count as 2 more.
        if (inputs.size() > 1) name += QStringLiteral("-and-%1-more").arg(inputs.size() - 1);
        // A lone ".csv" has an empty base name; the test avoids a leading dash.
        if (!name.isEmpty()) name += QLatin1Char('-');
    }
    return name + what + QLatin1Char('.') + suffix;
}

QString proposed_save_path(const std::vector<std::string>& inputs,
                           const std::optional<QString>& last_export_folder, const QString& fallback_folder,
                           const QString& what, const QString& suffix) {
    QString folder = fallback_folder;
    if (last_export_folder)
        folder = *last_export_folder;
    else if (!inputs.empty())
        folder = QFileInfo(QString::fromStdString(inputs.front())).path();
    // filePath adds the separator between folder and name.
    return QDir(folder).filePath(proposed_file_name(inputs, what, suffix));
}

}  // namespace korax
