// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pdf_output.h"

#include <QDateTime>
#include <memory>

#include "cli/histogram_images.h"
#include "output/output_file.h"
#include "pdf/pdf_report.h"

namespace korax {

std::string analysis_time_now() { return analysis_time_text(QDateTime::currentDateTime()); }

void write_pdf_output(const AnalysedRun& run, const SummaryReport& report, const CliOptions& options,
                      const std::optional<Verdict>& verdict, const std::string& analysed_at) {
    const std::string& path = *options.output;
    const std::unique_ptr<QApplication> app = batch_application();
    const PdfReportContent content{.settings = options.settings,
                                   .details = options.details,
                                   .analysed_at = analysed_at,
                                   .inputs = run.inputs,
                                   .verdict = verdict};
    const QByteArray bytes = pdf_report(run, content, pdf_figures(report.all, report.best90));
    if (bytes.isEmpty()) throw OutputFileError(path, "the PDF could not be drawn");
    write_file_replacing(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace korax
