// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Histogram images of a batch run, drawn offscreen by the same code as the
// histogram windows. Only in builds with Qt.

#include <QApplication>
#include <memory>

#include "cli/cli_options.h"
#include "report/summary_report.h"

namespace korax {

// The application object that drawing with Qt widgets needs, on the offscreen
// platform, for as long as it is held; null when one exists already.
std::unique_ptr<QApplication> batch_application();

// Writes the images of HISTOGRAM_IMAGE_SETS at histogram_image_path (.png or
// .pdf), each completely or not at all; throws OutputFileError.
void write_histogram_images(const SummaryReport& report, const CliOptions& options);

}  // namespace korax
