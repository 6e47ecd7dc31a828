// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Histogram images of a batch run, drawn offscreen by the same code as the
// histogram windows. Only in builds with Qt.

#include "cli/cli_options.h"
#include "report/summary_report.h"

namespace korax {

// Writes the images of HISTOGRAM_IMAGE_SETS at histogram_image_path (.png or
// .pdf), each completely or not at all; throws OutputFileError.
void write_histogram_images(const SummaryReport& report, const CliOptions& options);

}  // namespace korax
