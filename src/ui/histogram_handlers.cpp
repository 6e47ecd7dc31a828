// SPDX-License-Identifier: GPL-3.0-or-later
// "Display histograms": two new windows per press, all test points and the best 90 %.

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "plot/histogram_figure.h"
#include "report/histogram_data.h"
#include "ui/dialogs.h"
#include "ui/vovizuroror_app.h"

namespace korax {

namespace {

// The two windows of one press side by side over the main window, later pairs
// cascaded, all kept on the main window's screen.
QPoint histogram_window_position(const QWidget* root, int open_windows) {
    constexpr int MARGIN = 20, CASCADE = 30;
    const int pair = open_windows / 2, side = open_windows % 2;
    QPoint at = root->pos() + QPoint(MARGIN + side * (HISTOGRAM_FIGURE_WIDTH + MARGIN) + pair * CASCADE,
                                     MARGIN + pair * CASCADE);
    if (const QScreen* screen = root->screen()) {
        const QRect free = screen->availableGeometry();
        at.setX(
            std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - HISTOGRAM_FIGURE_WIDTH)));
        at.setY(
            std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() - HISTOGRAM_FIGURE_HEIGHT)));
    }
    return at;
}

}  // namespace

void VOVIzurororApp::show_histograms() {
    if (!report_written || histograms_all.STIr.empty()) {
        dialogs.information(root, "Info", "Please analyze the files first!");
        return;
    }
    for (const HistogramFigureData& figure : histogram_figures(histograms_all, histograms_best90))
        _show_histograms(figure);
}

void VOVIzurororApp::_show_histograms(const HistogramFigureData& figure) {
    // Counted before the new window exists: the open histogram windows.
    int open_windows = 0;
    for (const QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow()) ++open_windows;

    // A child of the main window, so it closes with it; it keeps no link to the data.
    QWidget* window = create_histogram_window(root, figure);
    window->move(histogram_window_position(root, open_windows));
    window->show();
}

}  // namespace korax
