#pragma once
// Histogram images of a batch run, drawn offscreen by the same code as the
// histogram windows. Only in builds with Qt.

#include <string>

#include "report/summary_report.h"

namespace korax {

// Writes PREFIX-all and PREFIX-best90 (.png or .pdf). Returns false and sets
// `error` when an image cannot be written.
bool write_histogram_images(const SummaryReport& report, const std::string& prefix, bool as_pdf,
                            std::string& error);

}  // namespace korax
