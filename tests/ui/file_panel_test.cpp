// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <filesystem>

#include "app_fixture.h"
#include "test_files.h"
#include "ui/csv_files.h"
#include "ui/shown_path.h"

namespace korax::test {
namespace {

using FilePanel = AppTest;

// The entries as displayed, in row order. Compare them with as_shown(), since the list uses the
// platform's separators while selected_files keeps the paths as chosen.
QStringList list_lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

TEST_F(FilePanel, ChoosingReplacesTheListAndRemembersTheDirectoryOfTheFirstFile) {
    // Deliberately unsorted, so a list that reorders the choice is noticed.
    const QStringList first = {"/data/room b/z.csv", "/data/room b/a.csv"};
    // Three different folders: only the first file's gives "/other", not the last one's or the one
    // remembered before.
    const QStringList second = {"/other/x.csv", "/data/room b/y.csv", "/third/w.csv"};
    // One answer for each opening, in order; the empty one stands for a cancelled dialog.
    dialogs.answers = {first, second, {}};
    auto* choose = find<QPushButton>("choose_files_btn");

    QTest::mouseClick(choose, Qt::LeftButton);
    // Stops here if no dialog opened, as the lines below index the recorded calls.
    ASSERT_EQ(dialogs.open_calls.size(), 1u);
    EXPECT_EQ(dialogs.open_calls[0].parent, app->root);
    EXPECT_EQ(dialogs.open_calls[0].title, "Select CSV files");
    EXPECT_EQ(dialogs.open_calls[0].filter, "CSV (*.csv)");
    // Nothing is remembered yet, so the dialog starts in the working directory.
    EXPECT_EQ(dialogs.open_calls[0].directory, QDir::currentPath());
    EXPECT_EQ(app->selected_files, first);
    EXPECT_EQ(list_lines(find<QListWidget>("file_listbox")), as_shown(first));
    EXPECT_EQ(app->path, "/data/room b");

    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls[1].directory, "/data/room b");
    EXPECT_EQ(app->selected_files, second);
    EXPECT_EQ(list_lines(find<QListWidget>("file_listbox")), as_shown(second));
    EXPECT_EQ(app->path, "/other");
    // A path too long for the list reads in full in its entry's tooltip.
    for (int i = 0; i < find<QListWidget>("file_listbox")->count(); ++i)
        EXPECT_EQ(find<QListWidget>("file_listbox")->item(i)->toolTip(), as_shown(second[i]));

    // Cancelled: nothing changes.
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls[2].directory, "/other");
    EXPECT_EQ(app->selected_files, second);
    EXPECT_EQ(list_lines(find<QListWidget>("file_listbox")), as_shown(second));
    EXPECT_EQ(app->path, "/other");

    // Opened once more only to see that the cancelled call did not clear the remembered folder.
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls[3].directory, "/other");
}

TEST_F(FilePanel, ResetFilesKeepsThePathAndResetPathForgetsIt) {
    // The empty answers belong to openings made only to read which directory the dialog was given.
    dialogs.answers = {{"/data/a.csv"}, {}, {"/data/b.csv"}, {}};
    auto* choose = find<QPushButton>("choose_files_btn");
    QTest::mouseClick(choose, Qt::LeftButton);

    QTest::mouseClick(find<QPushButton>("reset_files_btn"), Qt::LeftButton);
    EXPECT_TRUE(app->selected_files.isEmpty());
    EXPECT_EQ(find<QListWidget>("file_listbox")->count(), 0);
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls.back().directory, "/data");

    // Fills the list and the path again, so that resetting the path has both to clear.
    QTest::mouseClick(choose, Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("reset_path_btn"), Qt::LeftButton);
    EXPECT_TRUE(app->selected_files.isEmpty());
    EXPECT_EQ(find<QListWidget>("file_listbox")->count(), 0);
    // No value means no folder is remembered; an empty string is a different state, covered by the
    // next test.
    EXPECT_FALSE(app->path.has_value());
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(dialogs.open_calls.back().directory, QDir::currentPath());
}

TEST_F(FilePanel, AnEmptyRememberedPathOpensInTheWorkingDirectory) {
    // The optional now holds a value, but an empty one, so testing only for has_value() would hand
    // the dialog an empty directory.
    app->path = QString();
    app->select_files();
    ASSERT_EQ(dialogs.open_calls.size(), 1u);
    EXPECT_EQ(dialogs.open_calls[0].directory, QDir::currentPath());
}

// Paths are shown with the platform's separators; nothing else of them changes.
TEST(ShownPath, WindowsSeparatorsOnWindowsOnly) {
#ifdef _WIN32
    const char* shown[] = {"C:\\Messungen\\Hörsaal 2\\hall.csv", "\\\\server\\share\\a.csv", "hall.csv", ""};
#else
    const char* shown[] = {"C:/Messungen/Hörsaal 2/hall.csv", "//server/share/a.csv", "hall.csv", ""};
#endif
    // Paired with shown by position, so a case added here needs its counterpart in both platform
    // branches.
    const char* given[] = {"C:/Messungen/Hörsaal 2/hall.csv", "//server/share/a.csv", "hall.csv", ""};
    for (std::size_t k = 0; k < std::size(given); ++k) {
        SCOPED_TRACE(given[k]);
        EXPECT_EQ(shown_path(QString::fromUtf8(given[k])), QString::fromUtf8(shown[k]));
        // The std::string overload gets the same UTF-8 bytes and must show the same text, umlaut
        // included.
        EXPECT_EQ(shown_path(std::string(given[k])), QString::fromUtf8(shown[k]));
    }
}

// Files named on the command line or dropped on the window: only existing
// files named *.csv count, in the order given, as absolute paths.
TEST(CsvFiles, SplitsExistingCsvFilesFromTheRest) {
    ScratchDir dir("korax-csv-files");
    write_file(dir / "a.csv", "");
    // Upper case on purpose: the ending counts in any case.
    write_file(dir / "B.CSV", "");
    write_file(dir / "notes.txt", "");
    // Named like the ending but without a dot, so it is not a *.csv file.
    write_file(dir / "csv", "");
    // A folder with a fitting name exists but is not a file, so it belongs with the rest.
    std::filesystem::create_directory(dir / "folder.csv");
    const auto p = [&dir](const char* name) {
        return QDir::fromNativeSeparators(QString::fromStdString((dir / name).string()));
    };

    const QString here = QDir::currentPath();
    // The bare "a.csv" can only be found from inside the scratch folder. The working directory is
    // shared by the whole process, so it is put back before the results are checked.
    ASSERT_TRUE(QDir::setCurrent(p("")));
    const CsvSplit split = split_csv_files(
        {"a.csv", p("notes.txt"), p("B.CSV"), p("folder.csv"), "missing.csv", p("csv"), "--version", "-x"});
    QDir::setCurrent(here);
    EXPECT_EQ(split.csv, QStringList({QFileInfo(p("a.csv")).absoluteFilePath(), p("B.CSV")}));
    // What is not taken keeps its given form and order: "missing.csv" is not made absolute, and
    // words that look like options are passed through.
    EXPECT_EQ(split.others,
              QStringList({p("notes.txt"), p("folder.csv"), "missing.csv", p("csv"), "--version", "-x"}));
}

class FileDrops : public AppTest {
protected:
    ScratchDir dir{"korax-ui-drops"};
    // Paths as Qt writes them, with "/" also on Windows.
    QString folder() const { return QDir::fromNativeSeparators(QString::fromStdString(dir.path().string())); }
    QString file(const char* name) {
        write_file(dir / name, "");
        return folder() + "/" + name;
    }
    // A drag from a file manager over `target`, then the drop; whether each was taken.
    static std::pair<bool, bool> drag_and_drop(QWidget* target, const QStringList& files) {
        // The events only point to this data, so it has to outlive both of them.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // Text beside the URLs gives a text widget something to paste, which lets the results area
        // test tell opening from pasting.
        data.setText(files.join('\n'));
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the event was handled, so the accepted flags are final when
        // read. The drop is sent even if the drag was refused, hence the two separate results.
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }
};

TEST_F(FileDrops, CsvFilesDroppedAreOpenedAsIfChosenAndOthersNamed) {
    const QString a = file("a.csv"), b = file("b.csv"), notes = file("notes.txt");
    EXPECT_TRUE(app->root->acceptDrops());
    // The text file lies between the two CSV files: it must be left out without disturbing the
    // dropped order, b before a.
    EXPECT_EQ(drag_and_drop(app->root, {b, notes, a}), std::make_pair(true, true));
    EXPECT_EQ(app->selected_files, QStringList({b, a}));
    EXPECT_EQ(list_lines(find<QListWidget>("file_listbox")), as_shown(QStringList({b, a})));
    EXPECT_EQ(app->path, folder());
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(dialogs.warnings[0], "Not opened: Only CSV files can be opened; not opened: " +
                                       QDir::toNativeSeparators(notes) + ".");

    // The next dialog opens in their folder.
    app->select_files();
    ASSERT_EQ(dialogs.open_calls.size(), 1u);
    EXPECT_EQ(dialogs.open_calls[0].directory, folder());

    // Nothing to open: the list stays, the message names them.
    const QString c = file("c.csv");
    // Puts a known file into the list, so that a drop with nothing to open can be seen to leave it
    // alone.
    dialogs.answers.push_back({c});
    app->select_files();
    // The drop still counts as taken although it opens nothing.
    EXPECT_EQ(drag_and_drop(app->root, {notes}).second, true);
    EXPECT_EQ(app->selected_files, QStringList({c}));
    EXPECT_EQ(dialogs.warnings.size(), 2u);
#ifndef _WIN32
    // An escape in a file name is shown, not handed to the dialog as it is.
    drag_and_drop(app->root, {file("odd\x1b[2J.txt")});
    ASSERT_EQ(dialogs.warnings.size(), 3u);
    // The single escape character appears as the four characters \x1B, and the rest of the name is
    // unchanged. Windows does not allow such a character in file names.
    EXPECT_EQ(dialogs.warnings[2], "Not opened: Only CSV files can be opened; not opened: " +
                                       QString::fromStdString(dir.path().string()) + "/odd\\x1B[2J.txt.");
#endif
}

// The results area would take a dropped file as text; the window takes it.
TEST_F(FileDrops, FilesDroppedOnTheResultsAreaAreOpenedNotPasted) {
    const QString a = file("a.csv");
    // A QTextEdit receives its drops through its viewport, so the events go there and not to the
    // box itself.
    EXPECT_EQ(drag_and_drop(find<QTextEdit>("result_box")->viewport(), {a}), std::make_pair(true, true));
    EXPECT_EQ(app->selected_files, QStringList({a}));
    EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText(), "");
    EXPECT_TRUE(dialogs.warnings.empty());
}

}  // namespace
}  // namespace korax::test
