#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "input/measurement_file.h"
#include "report/summary_report.h"
#include "test_files.h"

namespace korax::test {
namespace {

namespace fs = std::filesystem;

class RunInWindow : public AppTest {
protected:
    ScratchDir dir{"korax-ui-run"};

    QString write_test_points(const std::string& name, std::size_t n, std::size_t extra_rows = 0) {
        std::ofstream out(dir / name, std::ios::binary);
        for (std::size_t i = 0; i < 7 * n + extra_rows; ++i)
            out << i << ',' << 0.4 + 0.05 * (i % 7) + 0.001 * (i / 7 % 50) << ',' << 60 + (i * 7) % 23
                << '\n';
        return QString::fromStdString((dir / name).string());
    }

    void choose(const QStringList& files) {
        dialogs.answers.push_back(files);
        app->select_files();
    }

    void press_and_wait() {
        QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    }

    // A finished run over `file`: what a later run that ends without a report must leave.
    struct Shown {
        QString report;
        std::vector<double> stored_ST;
    };
    Shown finished_run(const QString& file) {
        choose({file});
        press_and_wait();
        return {app->result_box->toPlainText(), app->last_ST};
    }

    // The report the core builds for these files with the window's current settings.
    std::vector<ReportLine> expected_report(const QStringList& files) {
        std::vector<std::string> paths;
        std::vector<TestPointResult> results;
        for (const QString& f : files) {
            paths.push_back(f.toStdString());
            for (const TestPointBlock& b : read_test_points(f.toStdString()))
                _analyze_block(b, app->settings_copy(), results);
        }
        const RunSettings s{.analysis = {.crest = app->crest_var,
                                         .apply_speech = app->apply_speech,
                                         .apply_mask = app->apply_mask,
                                         .apply_thresh = app->apply_thresh,
                                         .noise_levels = app->noise_levels},
                            .apply_noise = app->apply_noise};
        return build_summary_report(results, paths, s).lines;
    }

    // Each line of the results area with whether all of its text is underlined.
    std::vector<std::pair<std::string, bool>> shown_lines() const {
        std::vector<std::pair<std::string, bool>> lines;
        for (QTextBlock b = app->result_box->document()->begin(); b.isValid(); b = b.next()) {
            bool underlined = !b.text().isEmpty();
            for (auto it = b.begin(); !it.atEnd(); ++it)
                underlined = underlined && it.fragment().charFormat().fontUnderline();
            lines.emplace_back(b.text().toStdString(), underlined);
        }
        return lines;
    }
};

TEST_F(RunInWindow, FinishedRunShowsTheCoreReportWithUnderlinedHeadings) {
    const QStringList files = {write_test_points("hall.csv", 12, 3), write_test_points("room.csv", 4)};
    choose(files);
    app->crest_var = 6;  // as the radio button would, so the report and settings disagree with defaults
    app->shared->change_settings([](AnalysisSettings& s) { s.crest = 6; });
    press_and_wait();

    const std::vector<ReportLine> expected = expected_report(files);
    EXPECT_EQ(app->result_box->toPlainText().toStdString(), report_text(expected));
    const auto shown = shown_lines();
    ASSERT_EQ(shown.size(), expected.size() + 1);  // the text ends with a line break
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(shown[i].second, expected[i].underlined);
    }
    EXPECT_EQ(app->progress->value(), 0);
    EXPECT_EQ(app->progress->maximum(), 16);
    EXPECT_EQ(app->progress_label->text(), "Progress: 0 / 0");
    EXPECT_EQ(app->last_ST.size(), 16u);
    EXPECT_EQ(app->ninty_ST.size(), 15u);
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST_F(RunInWindow, NoFilesChosenWarnsAndStartsNothing) {
    app->result_box->setPlainText("typed by the user");
    app->cancel_requested = true;
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    EXPECT_EQ(dialogs.warnings, std::vector<QString>{"No files: No CSV files selected."});
    EXPECT_FALSE(app->run_active);
    EXPECT_FALSE(app->cancel_requested);  // cleared at the press
    EXPECT_EQ(app->result_box->toPlainText(), "typed by the user");
    EXPECT_EQ(app->progress_label->text(), "Progress:");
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
    EXPECT_EQ(app->result_box->toPlainText(), before.report);
    EXPECT_EQ(app->last_ST, before.stored_ST);
    EXPECT_EQ(app->progress_label->text(), "Progress: 0 / 0");

    // The next press starts a new run at once, and it reports.
    finished_run(write_test_points("other.csv", 5));
    EXPECT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(app->progress_label->text(), "Progress: 0 / 0");
    EXPECT_EQ(app->last_ST.size(), 5u);
}

TEST_F(RunInWindow, CancelKeepsThePreviousReport) {
    const Shown before = finished_run(write_test_points("small.csv", 2));

    choose({write_test_points("large.csv", 50000)});
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    QTest::mouseClick(app->cancel_btn, Qt::LeftButton);  // the worker is still reading or analysing
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));

    EXPECT_EQ(app->progress_label->text(), "Calculation aborted!");
    EXPECT_EQ(app->progress->value(), 0);
    EXPECT_EQ(app->progress->maximum(), 50000);
    EXPECT_EQ(app->result_box->toPlainText(), before.report);
    EXPECT_EQ(app->last_ST, before.stored_ST);
}

TEST_F(RunInWindow, PressDuringARunIsIgnored) {
    choose({write_test_points("large.csv", 50000)});
    QPushButton* analyze = find<QPushButton>("analyze_btn");
    QTest::mouseClick(analyze, Qt::LeftButton);
    ASSERT_TRUE(app->run_active);
    app->cancel_process();
    QTest::mouseClick(analyze, Qt::LeftButton);  // would clear the flag if it started a run
    EXPECT_TRUE(app->cancel_requested);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    EXPECT_EQ(app->progress_label->text(), "Calculation aborted!");
    EXPECT_FALSE(app->report_written);
}

TEST_F(RunInWindow, NoCompleteTestPointEndsLikeAFinishedRun) {
    choose({write_test_points("six_rows.csv", 0, 6)});
    press_and_wait();
    EXPECT_EQ(app->result_box->toPlainText(),
              "No complete test point (seven rows) was found in the chosen files.\n");
    EXPECT_EQ(app->progress_label->text(), "Progress: 0 / 0");
    EXPECT_TRUE(app->last_ST.empty());
    EXPECT_TRUE(app->ninty_ST.empty());
    app->show_histograms();
    EXPECT_EQ(dialogs.informations, std::vector<QString>{"Info: Please analyze the files first!"});
}

TEST_F(RunInWindow, HistogramButtonOpensTwoWindowsPerPress) {
    QPushButton* hist = app->hist_btn;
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

// The close request during a long run ends the process at once with status 0,
// although the worker is still analysing.
TEST_F(RunInWindow, CloseDuringARunEndsTheProcessWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString large = write_test_points("large.csv", 200000);
    EXPECT_EXIT(
        {
            app->end_process = end_process_now;
            choose({large});
            QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
            if (!QTest::qWaitFor([this] { return app->progress->value() > 0; }, 60000)) std::_Exit(4);
            app->root->close();
            std::_Exit(3);  // not reached when the close ends the process
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korax::test
