// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the screen it opens on, of whatever size and scale
// (KORAX_TEST_SCREEN and QT_SCALE_FACTOR; tests/ui/CMakeLists.txt runs these
// on several): inside the screen's free area, at its own size and place where
// they fit there, and every row within reach.

#include <algorithm>

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "app_fixture.h"

namespace korax::test {
namespace {

using WindowOnScreen = AppTest;

TEST_F(WindowOnScreen, OpensAtItsSizeAndPlaceWhereTheyFitOtherwiseAsLargeAsFits) {
    show();
    const QRect free = app->root->screen()->availableGeometry();
    const QRect frame = app->root->frameGeometry();
    const QSize decoration = frame.size() - app->root->size();
    const QRect wanted(QPoint(25, 25), QSize(1000, 975) + decoration);
    SCOPED_TRACE(QStringLiteral("free area %1x%2, frame %3x%4+%5+%6")
                     .arg(free.width())
                     .arg(free.height())
                     .arg(frame.width())
                     .arg(frame.height())
                     .arg(frame.x())
                     .arg(frame.y())
                     .toStdString());
    EXPECT_TRUE(free.contains(frame));
    if (free.contains(wanted)) {
        EXPECT_EQ(app->root->size(), QSize(1000, 975));
        EXPECT_EQ(frame, wanted);
        return;
    }
    // Each side as long as the free area allows, and moved only as far as it must.
    const QSize size = wanted.size().boundedTo(free.size());
    EXPECT_EQ(frame.size(), size);
    EXPECT_EQ(frame.left(), std::clamp(25, free.left(), free.right() + 1 - size.width()));
    EXPECT_EQ(frame.top(), std::clamp(25, free.top(), free.bottom() + 1 - size.height()));
}

// The fixed rows keep their heights; the results area gives way down to its
// least, and where even that does not fit, the rows scroll: scrolled to their
// end, the results area's lower edge and its scroll bar, arrows and all, lie on
// the screen.
TEST_F(WindowOnScreen, EveryRowAndTheResultsScrollBarCanBeReached) {
    show();
    const QRect free = app->root->screen()->availableGeometry();
    for (const char* name : {"file_panel", "noise_panel", "options_panel", "run_bar", "hist_row"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find<QWidget>(name)->height(), find<QWidget>(name)->sizeHint().height());
    }
    auto* rows = find<QScrollArea>("window_rows_scroller");
    ASSERT_NE(rows, nullptr);
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    rows->horizontalScrollBar()->setValue(rows->horizontalScrollBar()->maximum());
    QApplication::processEvents();

    // The area is as wide as the rows; its right end holds the scroll bar.
    QTextEdit* box = find<QTextEdit>("result_box");
    const QScrollBar* bar = box->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect bar_in_view(bar->mapTo(rows->viewport(), QPoint(0, 0)), bar->size());
    EXPECT_TRUE(rows->viewport()->rect().contains(bar_in_view));
    EXPECT_TRUE(rows->viewport()->rect().contains(
        box->mapTo(rows->viewport(), QPoint(box->width() - 1, box->height() - 1))));
    const QRect bar_on_screen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_TRUE(free.contains(bar_on_screen));
    // Room for a few lines of the report at least.
    EXPECT_GE(box->viewport()->height(), 3 * box->fontMetrics().lineSpacing());
}

}  // namespace
}  // namespace korax::test
