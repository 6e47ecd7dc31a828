// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pdf_output.h"

#include <QDateTime>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/histogram_images.h"
#include "output/output_file.h"
#include "pdf/pdf_report.h"

namespace korax {

std::string analysis_time_now() { return analysis_time_text(QDateTime::currentDateTime()); }

// The time comes in as an argument instead of being read here, so the report can name the start of
// the analysis and not the moment of drawing.
std::string pdf_output_bytes(const AnalyzedRun& run, const SummaryReport& report, const CliOptions& options,
                             const std::optional<Verdict>& verdict, const std::string& analyzed_at) {
    // Not used by name again, but it has to live until the drawing is done: Qt's fonts need an
    // application object.
    const std::unique_ptr<QApplication> app = batch_application();
    const PdfReportContent content{.settings = options.settings,
                                   .details = options.details,
                                   .analyzed_at = analyzed_at,
                                   .inputs = run.inputs,
                                   .verdict = verdict};
    std::vector<char32_t> missing;
    const QByteArray bytes = pdf_report(run, content, pdf_figures(report.all, report.best90), &missing);
    // The exception names the output file, so options.output must hold a value here.
    if (bytes.isEmpty()) throw OutputFileError(*options.output, "the PDF could not be drawn");
    // Missing characters only cause a warning; the report is still returned.
    if (!missing.empty())
        std::fprintf(stderr, "korax-cli: %s\n", missing_characters_warning(missing).c_str());
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace korax
