// SPDX-License-Identifier: GPL-3.0-or-later
// The window under stress during long runs, offscreen: many presses, settings
// changed all the time. No timings: only what must hold however the threads meet.
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QRadioButton>
#include <random>

#include "run_fixture.h"

namespace korax::test {
namespace {

constexpr std::size_t LONG_RUN_TEST_POINTS = 100000;

class RunStress : public RunInWindow {
protected:
    std::string shown_report() const { return find<QTextEdit>("result_box")->toPlainText().toStdString(); }

    // Once a run has settled: no run, progress 0, and either its report, or the
    // previous report untouched under "Calculation aborted!" (or under the last
    // progress text, when "Cancel" came during the last test point). A cancel
    // while the files are read still lets the reading end and set the maximum.
    void expect_clean_ending(const std::string& report_before) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 120000));
        QCoreApplication::processEvents();
        EXPECT_EQ(find<QProgressBar>("progress")->value(), 0);
        EXPECT_EQ(find<QProgressBar>("progress")->maximum(), static_cast<int>(LONG_RUN_TEST_POINTS));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
        EXPECT_TRUE(dialogs.warnings.empty());
        const QString label = find<QLabel>("progress_label")->text();
        const QString last = QStringLiteral("Progress: %1 / %1").arg(LONG_RUN_TEST_POINTS);
        if (label == "Calculation aborted!" || label == last) {
            EXPECT_EQ(shown_report(), report_before);
        } else {
            EXPECT_EQ(label, "Progress: 0 / 0");
            EXPECT_NE(shown_report().find("\nTestpoints:                           100000\n"),
                      std::string::npos);
        }
    }
};

// A hundred alternating presses of "Import and analyze" and "Cancel" during a run:
// the presses during the run are ignored, so the run ends once, reported or
// cancelled, and the previous report stays whole unless it is replaced by one.
TEST_F(RunStress, AlternatingPressesEndInOneReportOrOneCleanCancel) {
    const QString large = write_test_points("large.csv", LONG_RUN_TEST_POINTS);
    QPushButton* analyze = find<QPushButton>("analyze_btn");
    // The presses at once, with the posted calls run between them, and spread out
    // so that runs end and new ones start among them.
    const struct {
        const char* name;
        int wait_ms;  // -1: no events between the presses
    } paces[] = {{"at once", -1}, {"events between", 0}, {"spread out", 5}};
    for (const auto& pace : paces) {
        SCOPED_TRACE(pace.name);
        const std::string before = shown_report();
        choose({large});
        int runs = 0, reports = 0;
        app->report_written = false;
        for (int press = 0; press < 100; ++press) {
            if (press % 2 == 0) {
                runs += app->run_active ? 0 : 1;
                QTest::mouseClick(analyze, Qt::LeftButton);
            } else {
                QTest::mouseClick(find<QPushButton>("cancel_btn"), Qt::LeftButton);
            }
            if (pace.wait_ms >= 0) QTest::qWait(pace.wait_ms);
            reports += std::exchange(app->report_written, false) ? 1 : 0;
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 120000));
        reports += std::exchange(app->report_written, false) ? 1 : 0;
        if (pace.wait_ms < 0) {
            EXPECT_EQ(runs, 1);  // nothing could end the run between the presses
        }
        EXPECT_LE(reports, runs);
        expect_clean_ending(reports > 0 ? shown_report() : before);
    }
}

// Noise entries and options changed all through a run: the run finishes with one
// report that prints the settings as they stand when it is written, and the
// worker's copy of the settings mirrors the widgets.
TEST_F(RunStress, SettingsChangedContinuouslyDuringARun) {
    choose({write_test_points("large.csv", LONG_RUN_TEST_POINTS)});
    const char* const entry_texts[] = {"55.5", "", "abc", "60,5", " 42 ", "1e1", "-20.0", "+7"};
    const char* const buttons[] = {"crest_0_radio", "crest_6_radio",    "crest_9_radio", "speech_check",
                                   "mask_check",    "mask_below_check", "thresh_check",  "noise_check",
                                   "noise_inc_btn", "noise_dec_btn"};
    std::mt19937 random(20261221);
    QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
    // Changes stop once the report is written: it shows the settings of that moment,
    // and the run stays active for its last few posted calls.
    ASSERT_FALSE(app->report_written);
    for (int change = 0; app->run_active && !app->report_written && change < 1000000; ++change) {
        const unsigned pick = random() % 3;
        if (pick == 0) {
            QLineEdit* entry = noise_entry(random() % BAND_COUNT);
            entry->setText(entry_texts[random() % std::size(entry_texts)]);
        } else if (pick == 1) {
            QLineEdit* entry = noise_entry(random() % BAND_COUNT);
            entry->clear();
            QTest::keyClicks(entry, QString::number(40 + random() % 30));
        } else {
            find<QAbstractButton>(buttons[random() % std::size(buttons)])->click();
        }
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 120000));

    EXPECT_TRUE(dialogs.warnings.empty());
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress: 0 / 0");
    const RunSettings settings = app->run_settings();
    const AnalysisSettings widgets{.crest = settings.analysis.crest,
                                   .apply_speech = find<QCheckBox>("speech_check")->isChecked(),
                                   .apply_mask = find<QCheckBox>("mask_check")->isChecked(),
                                   .mask_from_band_below = find<QCheckBox>("mask_below_check")->isChecked(),
                                   .apply_thresh = find<QCheckBox>("thresh_check")->isChecked(),
                                   .noise_levels = settings.analysis.noise_levels};
    EXPECT_EQ(settings.analysis, widgets);
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("crest_%1_radio").arg(settings.analysis.crest).toLatin1())
                    ->isChecked());
    EXPECT_EQ(settings.apply_noise, find<QCheckBox>("noise_check")->isChecked());

    const auto yes_no = [](bool on) { return std::string(on ? "Yes" : "No"); };
    const std::string report = shown_report();
    for (const std::string& line : std::vector<std::string>{
             "Testpoints:                           100000",
             "Speech spectrum (DIN 60268-16:2021):  " + yes_no(widgets.apply_speech),
             "Crest factor:                         " + std::to_string(crest_factor_db(widgets.crest)) +
                 " dB",
             "Masking:                              " + yes_no(widgets.apply_mask),
             "Hearing threshold:                    " + yes_no(widgets.apply_thresh),
         }) {
        EXPECT_NE(report.find("\n" + line + "\n"), std::string::npos) << line;
    }
    EXPECT_EQ(report.find("\nMasking from band below:              Yes\n") != std::string::npos,
              widgets.apply_mask && widgets.mask_from_band_below);
}

}  // namespace
}  // namespace korax::test
