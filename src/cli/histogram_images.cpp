// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/histogram_images.h"

#include <QApplication>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>

#include "output/output_file.h"
#include "plot/histogram_figure.h"
#include "report/histogram_data.h"

namespace korax {

namespace {

// Qt's start-up notes (such as a missing XDG_RUNTIME_DIR) are no concern of a
// batch run; only its errors reach standard error.
void batch_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "korax-cli: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

// The figures are widgets, so they need an application object; the batch
// front end never shows a window, so it always draws offscreen.
std::unique_ptr<QApplication> batch_application() {
    if (QApplication::instance()) return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // The offscreen platform reads its fonts from one folder, by default inside
    // Qt's own prefix, where an installation has none: text would be boxes.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR") && qEnvironmentVariableIsSet("WINDIR"))
        qputenv("QT_QPA_FONTDIR", (qEnvironmentVariable("WINDIR") + "\\Fonts").toLocal8Bit());
#endif
    qInstallMessageHandler(batch_message_handler);
    static int argc = 1;
    static char name[] = "korax-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

std::vector<DrawnFile> histogram_image_files(const SummaryReport& report, const CliOptions& options) {
    const std::unique_ptr<QApplication> app = batch_application();
    const FigureFormat format = options.histograms_as_pdf ? FigureFormat::Pdf : FigureFormat::Png;
    const std::array<HistogramFigureData, 2> figures = histogram_figures(report.all, report.best90);
    static_assert(std::tuple_size_v<decltype(figures)> == std::size(HISTOGRAM_IMAGE_SETS));
    std::vector<DrawnFile> files;
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        std::string path = histogram_image_path(options, HISTOGRAM_IMAGE_SETS[i]);
        const QByteArray bytes = histogram_figure_file(figures[i], format);
        if (bytes.isEmpty()) throw OutputFileError(path, "the figure could not be drawn");
        files.push_back({.path = std::move(path),
                         .bytes = std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
    }
    return files;
}

}  // namespace korax
