// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file that a save dialog of the results area proposes: a name made from
// the report's input files, in the folder of the last export.

#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace korax {

// "lecture_hall-report.pdf" for one input, "lecture_hall-and-2-more-report.pdf"
// for three (the first one named), "report.pdf" for none; `what` is "report",
// "testpoints" and the like, `suffix` without its dot.
QString proposed_file_name(const std::vector<std::string>& inputs, const QString& what,
                           const QString& suffix);

// That name in `last_export_folder` if an export was made since the window
// opened, else in the folder of the first input, else in `fallback_folder`.
QString proposed_save_path(const std::vector<std::string>& inputs,
                           const std::optional<QString>& last_export_folder, const QString& fallback_folder,
                           const QString& what, const QString& suffix);

}  // namespace korax
