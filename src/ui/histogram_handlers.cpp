// SPDX-License-Identifier: GPL-3.0-or-later
// "Display histograms": two new windows per press, all test points and the best 90 %.

#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "plot/histogram_figure.h"
#include "report/histogram_data.h"
#include "ui/dialogs.h"
#include "ui/vovizuroror_app.h"
#include "ui/window_placement.h"

namespace korax {

namespace {

// The two windows of one press side by side over the main window, later pairs
// cascaded, all kept on the main window's screen: the outer frame of the next
// window, whose decoration takes `decoration` (frame size less client size). A
// window larger than the screen's free area is made to fit it and scrolls the figure.
QRect histogram_window_frame(const QWidget* root, int open_windows, QSize decoration, int scroll_bar_width) {
    constexpr int MARGIN = 20, CASCADE = 30;
    const int pair = open_windows / 2, side = open_windows % 2;
    QRect frame(root->pos() + QPoint(MARGIN + side * (HISTOGRAM_FIGURE_WIDTH + MARGIN) + pair * CASCADE,
                                     MARGIN + pair * CASCADE),
                QSize(HISTOGRAM_FIGURE_WIDTH, HISTOGRAM_FIGURE_HEIGHT) + decoration);
    if (const QScreen* screen = root->screen()) {
        const QRect free = screen->availableGeometry();
        // Too low for the figure: wider by the vertical scroll bar, so that
        // only that one shows when the width fits.
        if (frame.height() > free.height()) frame.setWidth(frame.width() + scroll_bar_width);
        frame = frame_within(frame, free);
    }
    return frame;
}

void place_histogram_window(QWidget* window, const QWidget* root, int open_windows, QSize decoration) {
    const int scroll_bar_width = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const QRect frame = histogram_window_frame(root, open_windows, decoration, scroll_bar_width);
    window->resize(frame.size() - decoration);
    window->move(frame.topLeft());
}

QSize decoration_of(const QWidget* window) { return window->frameGeometry().size() - window->size(); }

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
        if (child->isWindow() && child->objectName() != QLatin1String("test_points_window")) ++open_windows;

    // A child of the main window, so it closes with it; it keeps no link to the data.
    QWidget* window = create_histogram_window(root, figure);
    // The main window's decoration until the new window has its own.
    const QSize expected = decoration_of(root);
    place_histogram_window(window, root, open_windows, expected);
    window->show();
    if (const QSize actual = decoration_of(window); actual != expected)
        place_histogram_window(window, root, open_windows, actual);
}

}  // namespace korax
