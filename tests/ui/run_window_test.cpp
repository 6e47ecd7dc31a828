// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "report_headings.h"
#include "run_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korax::test {
namespace {

const std::string UI_DATA = std::string(KORAX_TEST_DATA_DIR) + "/ui/";

// 12 test points and 3 rows left over, then 4 test points, at a crest factor of
// 9 dB, so that the report and the settings differ from the defaults. The golden
// file is korax-cli's report of the same files with --crest-factor 9, the
// fixture folder written as DATA/.
TEST_F(RunInWindow, FinishedRunShowsTheReportWithUnderlinedHeadings) {
    choose({QString::fromStdString(UI_DATA + "hall.csv"), QString::fromStdString(UI_DATA + "room.csv")});
    find<QRadioButton>("crest_6_radio")->setChecked(true);
    press_and_wait();

    // The files as the window shows them: on Windows with backslashes.
    std::string shown_text = find<QTextEdit>("result_box")->toPlainText().toStdString();
    const std::string shown_data = as_shown(QString::fromStdString(UI_DATA)).toStdString();
    for (std::size_t at; (at = shown_text.find(shown_data)) != std::string::npos;)
        shown_text.replace(at, shown_data.size(), "DATA/");
    EXPECT_EQ(shown_text, read_file(UI_DATA + "two_files_crest_9db.txt"));

    std::vector<std::string> underlined;
    for (const auto& [text, is_underlined] : shown_lines())
        if (is_underlined) underlined.push_back(text);
    EXPECT_EQ(underlined, test::underlined_report_headings());
    EXPECT_EQ(find<QProgressBar>("progress")->value(), 0);
    EXPECT_EQ(find<QProgressBar>("progress")->maximum(), 16);
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress: 0 / 0");
    EXPECT_EQ(app->histograms_all.STIr.size(), 16u);
    EXPECT_EQ(app->histograms_best90.STIr.size(), 15u);
    EXPECT_TRUE(dialogs.warnings.empty());
}

// A noise entry without a number leaves the run at the last levels that were all
// numbers: the note under the report names the entry and the level used.
TEST_F(RunInWindow, NoteUnderTheReportNamesNoiseEntriesWithoutANumber) {
    auto* note = find<QLabel>("report_note");
    EXPECT_TRUE(note->isHidden());
    choose({QString::fromStdString(UI_DATA + "room.csv")});
    noise_entry(1)->setText("52,5");
    noise_entry(3)->setText("abc");
    press_and_wait();
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(),
              "Noise entries that hold no number: 250Hz \"52,5\" (62.0 dB used), 1kHz \"abc\" "
              "(60.0 dB used). The report uses the last levels that were all numbers, as its "
              "noise line shows.");
    const QString report = find<QTextEdit>("result_box")->toPlainText();
    EXPECT_TRUE(
        report.contains("Noise level in dB:              60.0   62.0   65.0   60.0   55.0   50.0   42.0"))
        << report.toStdString();
    EXPECT_FALSE(report.contains("Noise entries")) << "the note is not part of the report's text";

    // The note belongs to the report: it stays until the next one.
    noise_entry(1)->setText("52.5");
    noise_entry(3)->setText("61");
    EXPECT_FALSE(note->isHidden());
    press_and_wait();
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(note->text(), "");
}

// Writing a report leaves nothing to undo; what the user types afterwards can be undone.
TEST_F(RunInWindow, UndoNeverTakesTheReportAway) {
    QTextEdit* box = find<QTextEdit>("result_box");
    const auto undo = [box] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); };
    const auto shown = [box] { return box->toPlainText().toStdString(); };
    box->setPlainText("typed before the run");

    choose({write_test_points("hall.csv", 3)});
    press_and_wait();
    const std::string report = shown();
    ASSERT_NE(report.find("\nFiles:\n"), std::string::npos) << report;
    EXPECT_FALSE(box->document()->isUndoAvailable());
    undo();
    EXPECT_EQ(shown(), report);

    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "note");
    EXPECT_EQ(shown(), report + "note");
    undo();
    EXPECT_EQ(shown(), report);
    undo();
    EXPECT_EQ(shown(), report);

    // The next report also forgets the typing before it.
    QTest::keyClicks(box, "more");
    press_and_wait();
    EXPECT_EQ(shown(), report);
    EXPECT_FALSE(box->document()->isUndoAvailable());
}

// The busy cursor shows from the press until the files are read, or the read fails.
TEST_F(RunInWindow, BusyCursorWhileTheFilesAreRead) {
    const auto busy = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BusyCursor;
    };
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);  // no files: a warning only
    EXPECT_FALSE(busy());

    choose({write_test_points("large.csv", 20000)});
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    EXPECT_TRUE(busy());
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress:") << "no text of its own";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy(); }, 60000));
    EXPECT_EQ(find<QProgressBar>("progress")->maximum(), 20000) << "restored by the first progress update";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    std::ofstream(dir / "bad.csv") << "1,0.5,60\nBand,0.5,60\n";
    choose({QString::fromStdString((dir / "bad.csv").string())});
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    EXPECT_TRUE(busy());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    EXPECT_EQ(dialogs.warnings.size(), 2u);  // "No files", then the failed read
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RunInWindow, NoFilesChosenWarnsAndStartsNothing) {
    find<QTextEdit>("result_box")->setPlainText("typed by the user");
    app->cancel_requested = true;
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    EXPECT_EQ(dialogs.warnings, std::vector<QString>{"No files: No CSV files selected."});
    EXPECT_FALSE(app->run_active);
    EXPECT_FALSE(app->cancel_requested);  // cleared at the press
    EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText(), "typed by the user");
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress:");
}

TEST_F(RunInWindow, FailedReadChangesNothingAndSaysWhy) {
    const QString good = write_test_points("good.csv", 3);
    const Shown before = finished_run(good);

    std::ofstream(dir / "bad.csv") << "1,0.5,60\nBand,0.5,60\n";
    const QString bad = QString::fromStdString((dir / "bad.csv").string());
    choose({good, bad});
    press_and_wait();
    EXPECT_EQ(dialogs.warnings, std::vector<QString>{"Import failed: Could not read " + bad +
                                                     ", line 2: key \"Band\" is not a number."});
    EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText(), before.report);
    EXPECT_EQ(app->histograms_all, before.stored_all);
    EXPECT_EQ(app->histograms_best90, before.stored_best90);
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress: 0 / 0");

    // The next press starts a new run at once, and it reports.
    finished_run(write_test_points("other.csv", 5));
    EXPECT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress: 0 / 0");
    EXPECT_EQ(app->histograms_all.STIr.size(), 5u);
}

TEST_F(RunInWindow, CancelKeepsThePreviousReport) {
    const Shown before = finished_run(write_test_points("small.csv", 2));

    choose({write_test_points("large.csv", 50000)});
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("cancel_btn"),
                      Qt::LeftButton);  // the worker is still reading or analysing
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));

    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Calculation aborted!");
    EXPECT_EQ(find<QProgressBar>("progress")->value(), 0);
    EXPECT_EQ(find<QProgressBar>("progress")->maximum(), 50000);
    EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText(), before.report);
    EXPECT_EQ(app->histograms_all, before.stored_all);
    EXPECT_EQ(app->histograms_best90, before.stored_best90);
}

TEST_F(RunInWindow, PressDuringARunIsIgnored) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a FIFO";
#else
    // A pipe that a writer holds open and never writes to: the run waits for its
    // first line until it is cancelled, however long this thread is kept from running.
    const std::filesystem::path pipe = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct HeldOpen {
        int fd;
        ~HeldOpen() {
            if (fd >= 0) ::close(fd);
        }
    } writer{::open(pipe.c_str(), O_RDWR)};
    ASSERT_GE(writer.fd, 0);
    choose({QString::fromStdString(pipe.string())});
    QPushButton* analyze = find<QPushButton>("analyze_btn");
    QTest::mouseClick(analyze, Qt::LeftButton);
    ASSERT_TRUE(app->run_active);
    app->cancel_process();
    QTest::mouseClick(analyze, Qt::LeftButton);  // would clear the flag if it started a run
    EXPECT_TRUE(app->cancel_requested);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Calculation aborted!");
    EXPECT_FALSE(app->report_written);
#endif
}

TEST_F(RunInWindow, NoCompleteTestPointEndsLikeAFinishedRun) {
    choose({write_test_points("six_rows.csv", 0, 6)});
    press_and_wait();
    EXPECT_EQ(find<QTextEdit>("result_box")->toPlainText(),
              "No complete test point (seven rows) was found in the chosen files.\n");
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress: 0 / 0");
    EXPECT_EQ(app->histograms_all, HistogramSet{});
    EXPECT_EQ(app->histograms_best90, HistogramSet{});
    app->show_histograms();
    EXPECT_EQ(dialogs.informations, std::vector<QString>{"Info: Please analyze the files first!"});
}

TEST_F(RunInWindow, HistogramButtonOpensTwoWindowsPerPress) {
    QPushButton* hist = find<QPushButton>("hist_btn");
    QTest::mouseClick(hist, Qt::LeftButton);
    EXPECT_EQ(dialogs.informations, std::vector<QString>{"Info: Please analyze the files first!"});

    choose({write_test_points("three.csv", 3)});
    press_and_wait();
    QTest::mouseClick(hist, Qt::LeftButton);
    QTest::mouseClick(hist, Qt::LeftButton);
    QStringList titles;
    for (QWidget* w : app->root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isWindow()) titles << w->windowTitle();
    EXPECT_EQ(titles, (QStringList{"Histogram (All STIr)", "Histogram (Best 90% STIr)",
                                   "Histogram (All STIr)", "Histogram (Best 90% STIr)"}));
    EXPECT_EQ(dialogs.informations.size(), 1u);
}

// On a screen whose free area is smaller than the 600 x 1000 figure, every
// histogram window lies inside that area and scrolls to the figure's last pixel
// row, with the full width of the figure in view.
TEST_F(RunInWindow, HistogramWindowsFitASmallScreen) {
    const QRect free = app->root->screen()->availableGeometry();
    // tests/ui/CMakeLists.txt runs it on such screens.
    if (free.height() >= 1000) GTEST_SKIP() << "the test needs a screen lower than the figure";
    choose({write_test_points("three.csv", 3)});
    press_and_wait();
    app->show_histograms();
    app->show_histograms();
    int windows = 0;
    for (QWidget* w : app->root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow()) continue;
        ++windows;
        SCOPED_TRACE(windows);
        EXPECT_TRUE(free.contains(w->frameGeometry()));
        EXPECT_EQ(w->frameGeometry().height(), free.height());
        auto* scroller = w->findChild<QScrollArea*>("histogram_scroller");
        ASSERT_NE(scroller, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(scroller->verticalScrollBar()->maximum() + scroller->viewport()->height(), 1000);
        // Widened by the vertical scroll bar: no horizontal one.
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroller->viewport()->width(), 600);
    }
    EXPECT_EQ(windows, 4);
}

// The close request during a long run ends the process at once with status 0,
// whether the worker is still reading or analysing, and (under the sanitizers)
// without a report of freed memory touched on the way out.
TEST_F(RunInWindow, CloseDuringARunEndsTheProcessWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString large = write_test_points("large.csv", 200000);
    // The children's temporary folder, inside this test's, shows what they leave.
    const std::filesystem::path child_tmp = dir / "child-tmp";
    std::filesystem::create_directory(child_tmp);
    const char* const tmpdir = std::getenv("TMPDIR");
    const std::optional<std::string> own_tmpdir = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
    qputenv("TMPDIR", QByteArray::fromStdString(child_tmp.string()));
    for (const bool analysing : {false, true}) {
        SCOPED_TRACE(analysing ? "while analysing" : "while reading");
        EXPECT_EXIT(
            {
                // The child runs this test from its start in a scratch folder of its
                // own, which no destructor removes once the process ends: every way
                // out removes it first.
                const auto leave = [this](int status) {
                    // Windows refuses to remove a file the worker still holds open.
                    std::error_code still_open;
                    std::filesystem::remove_all(dir.path(), still_open);
                    end_process_now(status);
                };
                app->end_process = leave;
                choose({large});
                QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
                if (analysing &&
                    !QTest::qWaitFor([this] { return find<QProgressBar>("progress")->value() > 0; }, 60000))
                    leave(4);
                app->root->close();
                leave(3);  // not reached when the close ends the process
            },
            ::testing::ExitedWithCode(0),
            ::testing::AllOf(::testing::Not(::testing::HasSubstr("Sanitizer")),
                             ::testing::Not(::testing::HasSubstr("runtime error"))));
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(child_tmp)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("korax-")) left.push_back(name);
        }
        EXPECT_EQ(left, std::vector<std::string>{});
    }
    if (own_tmpdir) {
        qputenv("TMPDIR", QByteArray::fromStdString(*own_tmpdir));
    } else {
        qunsetenv("TMPDIR");
    }
}

}  // namespace
}  // namespace korax::test
