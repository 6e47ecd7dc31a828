// SPDX-License-Identifier: GPL-3.0-or-later
// Times one run of the window over the given files, from the press of
// "Import and analyze" until the last posted call has run, offscreen, and the
// longest the GUI thread was away: the longest gap between two ticks of a 5 ms
// timer during the run. Compare with `time korax-cli --jobs 1 FILE...`.
// With --runs N, N runs one after the other over the same files, each timed (from
// the second on, a run may reuse the memory of an earlier run's results). With
// --export, the same for the export of the results area's menu after the last
// run, from the choice of the file until its outcome has arrived.
//
//   window_run_timing [--runs N] [--export csv|json|report OUT] FILE...

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "fake_dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList files = QApplication::arguments().mid(1);
    int runs = 1;
    if (files.size() >= 2 && files[0] == "--runs") {
        runs = files[1].toInt();
        files = files.mid(2);
    }
    QString export_format, export_file;
    if (files.size() >= 3 && files[0] == "--export") {
        export_format = files[1];
        export_file = files[2];
        files = files.mid(3);
    }
    // The format the results menu saves: the report as shown is "text".
    const char* const export_as = export_format == "csv"      ? "csv"
                                  : export_format == "json"   ? "json"
                                  : export_format == "report" ? "text"
                                                              : nullptr;
    if (files.isEmpty() || runs < 1 || (!export_format.isEmpty() && !export_as)) {
        std::fprintf(stderr, "usage: window_run_timing [--runs N] [--export csv|json|report OUT] FILE...\n");
        return 2;
    }
    korax::test::FakeDialogs dialogs;
    dialogs.answers.push_back(files);
    auto* root = new korax::MainWindow;
    korax::VOVIzurororApp app(root, dialogs);
    app.end_process = [](int) {};
    root->show();
    if (!QTest::qWaitForWindowExposed(root)) return 1;
    app.select_files();

    QElapsedTimer timer, since_tick;
    qint64 longest_gap_ms = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest_gap_ms = std::max(longest_gap_ms, since_tick.restart()); });
    ticker.start(5);
    for (int run = 1; run <= runs; ++run) {
        longest_gap_ms = 0;
        timer.start();
        since_tick.start();
        app.start_process_thread();
        while (app.run_active) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());
        const std::string name = run == 1 ? "window run" : "window run " + std::to_string(run);
        std::printf("%s: %.3f s, %zu test points, GUI thread away at most %lld ms\n", name.c_str(),
                    timer.elapsed() / 1000.0, app.histograms_all.STIr.size(),
                    static_cast<long long>(longest_gap_ms));
    }

    if (export_as) {
        dialogs.save_answers.push_back(export_file);
        longest_gap_ms = 0;
        timer.start();
        since_tick.start();
        app.save_as(export_as);
        while (app.export_active) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());
        std::printf("window export (%s): %.3f s, GUI thread away at most %lld ms\n",
                    qPrintable(export_format), timer.elapsed() / 1000.0,
                    static_cast<long long>(longest_gap_ms));
    }
    for (const QString& text : dialogs.warnings) std::fprintf(stderr, "%s\n", qPrintable(text));
    return 0;
}
