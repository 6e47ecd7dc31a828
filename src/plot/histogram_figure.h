// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The histogram figure of one set (STIr, Z level, A level in one column), drawn
// the same way in a histogram window and in an image file.

#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QString>
#include <string>

#include "report/histogram_data.h"

class QWidget;

namespace korax {

// 6 x 10 inches at 100 dots per inch.
inline constexpr int HISTOGRAM_FIGURE_WIDTH = 600;    // px
inline constexpr int HISTOGRAM_FIGURE_HEIGHT = 1000;  // px
inline constexpr int HISTOGRAM_FIGURE_DPI = 100;

enum class FigureFormat { Png, Pdf };

// A new top-level window "Histogram ({title})" owned by `parent` and deleted when
// closed, showing the figure at its natural size, the window's size; made
// smaller, the window scrolls the figure. Not yet shown.
QWidget* create_histogram_window(QWidget* parent, const HistogramFigureData& data);

// The figure as a 600 x 1000 image; a null image without a QApplication.
QImage render_histogram_figure(const HistogramFigureData& data);

// The figure as the bytes of a file. PNG: 600 x 1000 px marked 100 dpi. PDF: one
// vector page of 6 x 10 inches. Empty without a QApplication (the offscreen
// platform will do).
QByteArray histogram_figure_file(const HistogramFigureData& data, FigureFormat format);

// The figure as vector drawing commands in a 600 x 1000 frame, for a document
// that places it on its own page (the PDF report): a QPicture can be replayed by
// a painter on any thread. A null picture without a QApplication.
QPicture histogram_figure_picture(const HistogramFigureData& data);

// Writes that file to `path` (UTF-8) completely or not at all; throws OutputFileError.
void save_histogram_figure(const HistogramFigureData& data, const std::string& path, FigureFormat format);

}  // namespace korax
