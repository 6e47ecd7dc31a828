// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include "app_fixture.h"

namespace korax::test {
namespace {

using FilePanel = AppTest;

// The texts from top to bottom, so that comparing them checks the order as well as the entries.
QStringList list_lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

TEST_F(FilePanel, ChoosingReplacesTheListAndRemembersTheDirectoryOfTheFirstFile) {
    // Neither list is sorted, so a panel that sorted the names would fail. The second spans three
    // folders, and only its first file may decide the remembered one.
    const QStringList first = {"/data/room b/z.csv", "/data/room b/a.csv"};
    const QStringList second = {"/other/x.csv", "/data/room b/y.csv", "/third/w.csv"};
    // The third answer is a cancel. The fourth dialog finds the queue empty, which counts as a
    // cancel too.
    dialogs.answers = {first, second, {}};
    auto* choose = find<QPushButton>("choose_files_btn");

    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_EQ(dialogs.open_calls.size(), 1u);
    EXPECT_EQ(dialogs.open_calls[0].parent, app->root);
    EXPECT_EQ(dialogs.open_calls[0].title, "Select CSV files");
    EXPECT_EQ(dialogs.open_calls[0].filter, "CSV (*.csv)");
    // Nothing is remembered yet, so the dialog starts in the working directory.
    EXPECT_EQ(dialogs.open_calls[0].directory, QDir::currentPath());
    EXPECT_EQ(app->selected_files, first);
    EXPECT_EQ(list_lines(app->file_listbox), first);
    EXPECT_EQ(app->path, "/data/room b");

    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls[1].directory, "/data/room b");
    // Three files, not five: the second choice replaces the first instead of adding to it.
    EXPECT_EQ(app->selected_files, second);
    EXPECT_EQ(list_lines(app->file_listbox), second);
    EXPECT_EQ(app->path, "/other");
    // A path too long for the list reads in full in its entry's tooltip.
    for (int i = 0; i < app->file_listbox->count(); ++i)
        EXPECT_EQ(app->file_listbox->item(i)->toolTip(), second[i]);

    // Cancelled: nothing changes.
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls[2].directory, "/other");
    EXPECT_EQ(app->selected_files, second);
    EXPECT_EQ(list_lines(app->file_listbox), second);
    EXPECT_EQ(app->path, "/other");

    // Opened once more to show that the cancel did not clear the remembered folder.
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls[3].directory, "/other");
}

TEST_F(FilePanel, ResetFilesKeepsThePathAndResetPathForgetsIt) {
    // Each second dialog is cancelled; it is opened only to record which directory it was offered.
    dialogs.answers = {{"/data/a.csv"}, {}, {"/data/b.csv"}, {}};
    auto* choose = find<QPushButton>("choose_files_btn");
    QTest::mouseClick(choose, Qt::LeftButton);

    QTest::mouseClick(find<QPushButton>("reset_files_btn"), Qt::LeftButton);
    EXPECT_TRUE(app->selected_files.isEmpty());
    EXPECT_EQ(app->file_listbox->count(), 0);
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls.back().directory, "/data");

    // Files are chosen again so that resetting the path has a list to empty: it clears the files
    // as well as the folder.
    QTest::mouseClick(choose, Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("reset_path_btn"), Qt::LeftButton);
    EXPECT_TRUE(app->selected_files.isEmpty());
    EXPECT_EQ(app->file_listbox->count(), 0);
    EXPECT_FALSE(app->path.has_value());
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls.back().directory, QDir::currentPath());
}

TEST_F(FilePanel, AnEmptyRememberedPathOpensInTheWorkingDirectory) {
    // The optional holds a value here, though an empty one, unlike after a path reset. Asking only
    // whether there is a value would hand the dialog an empty directory.
    app->path = QString();
    // No answer is queued, so the dialog is cancelled, but its call is recorded before that.
    app->select_files();
    ASSERT_EQ(dialogs.open_calls.size(), 1u);
    EXPECT_EQ(dialogs.open_calls[0].directory, QDir::currentPath());
}

}  // namespace
}  // namespace korax::test
