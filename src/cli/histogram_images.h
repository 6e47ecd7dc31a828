// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Histogram images of a batch run, drawn offscreen by the same code as the
// histogram windows. Only in builds with Qt.

#include <QApplication>
#include <memory>
#include <vector>

#include "cli/cli_options.h"
#include "cli/graphics_module.h"
#include "report/summary_report.h"

namespace korax {

// The application object that drawing with Qt widgets needs, on the offscreen
// platform, for as long as it is held; null when one exists already.
std::unique_ptr<QApplication> batch_application();

// The images of HISTOGRAM_IMAGE_SETS (.png or .pdf), each with its
// histogram_image_path; throws OutputFileError when one cannot be drawn.
std::vector<DrawnFile> histogram_image_files(const SummaryReport& report, const CliOptions& options);

}  // namespace korax
