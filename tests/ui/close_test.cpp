// SPDX-License-Identifier: GPL-3.0-or-later
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include "app_fixture.h"

namespace korax::test {
namespace {

using Closing = AppTest;

// A QPointer turns null when its object is destroyed, so the widgets can be checked after the
// close without touching freed memory. The fixture's end_process only records the status, which
// keeps the test process alive.
TEST_F(Closing, CloseRequestDestroysTheWindowWithItsHistogramWindowsAndEndsWithZero) {
    show();
    QPointer<QWidget> root = app->root;
    QPointer<QTextEdit> report = find<QTextEdit>("result_box");
    // Qt::Window makes it a window of its own, but it stays a child of root and is destroyed with
    // it.
    QPointer<QWidget> histogram = new QWidget(app->root, Qt::Window);
    histogram->show();
    QPointer<QWidget> second_histogram = new QWidget(app->root, Qt::Window);
    second_histogram->show();
    // A second owner, as a worker would be; with app->shared that makes the count of 2 below.
    const std::shared_ptr<SharedRunState> worker_view = app->shared;

    EXPECT_TRUE(root->close());  // the close request, as from the title bar

    EXPECT_EQ(end_statuses, std::vector<int>{0});
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(histogram.isNull());
    EXPECT_TRUE(second_histogram.isNull());
    EXPECT_EQ(app->root, nullptr);
    EXPECT_TRUE(report.isNull());
    // What a worker still holds outlives the window.
    EXPECT_EQ(worker_view.use_count(), 2);
    EXPECT_EQ(worker_view->copy_settings().crest, 9);
}

// No run has been started, so the click may change the two flags and nothing else.
TEST_F(Closing, CancelOnlySetsTheFlag) {
    const AnalysisSettings before = app->run_settings().analysis;
    QTest::mouseClick(find<QPushButton>("cancel_btn"), Qt::LeftButton);
    EXPECT_TRUE(app->cancel_requested);
    EXPECT_TRUE(app->shared->cancel_requested);
    EXPECT_EQ(app->run_settings().analysis, before);
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress:");
    EXPECT_TRUE(end_statuses.empty());
}

}  // namespace
}  // namespace korax::test
