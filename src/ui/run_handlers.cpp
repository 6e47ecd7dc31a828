// SPDX-License-Identifier: GPL-3.0-or-later
// "Import and analyze", "Cancel" and the report: the window side of a run.

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <system_error>
#include <thread>

#include "pdf/pdf_report.h"
#include "report/summary_report.h"
#include "run/analysis_run.h"
#include "ui/dialogs.h"
#include "ui/gui_poster.h"
#include "ui/noise_panel.h"
#include "ui/results_view.h"
#include "ui/shown_path.h"
#include "ui/vovizuroror_app.h"
#include "ui/window_run_view.h"

namespace korax {

namespace {

// The core takes paths as UTF-8 text.
std::vector<std::string> utf8_paths(const QStringList& files) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files) paths.push_back(file.toStdString());
    return paths;
}

}  // namespace

void VOVIzurororApp::start_process_thread() {
    if (run_active) return;  // one run at a time; the cancel flag stays as it is
    cancel_requested = false;
    _update_noise_ZA();
    if (selected_files.isEmpty()) {
        dialogs.warning(root, "No files", "No CSV files selected.");
        return;
    }

    std::vector<std::string> files = utf8_paths(selected_files);
    if (!poster_) {
        run_view_ = std::make_unique<WindowRunView>(*this);
        poster_ = GuiPoster::create(QCoreApplication::instance(), run_view_.get());
    }
    run_active = true;
    try {
        // Detached: the worker never keeps the program alive. It holds the
        // shared state and the poster, nothing of the window.
        std::thread([files = std::move(files), shared = shared, poster = poster_] {
            process(files, shared, [&poster](GuiCall call) { poster->post(std::move(call)); });
        }).detach();
        _show_reading_cursor(true);
    } catch (const std::system_error& e) {
        run_active = false;
        dialogs.warning(
            root, "Import failed",
            QString("The analysis could not be started: %1.").arg(QString::fromLocal8Bit(e.what())));
    }
}

void VOVIzurororApp::cancel_process() { cancel_requested = true; }

void VOVIzurororApp::display_results(PreparedSummary summary) {
    results_settings = run_settings();
    results_time = analysis_time_text(QDateTime::currentDateTime());
    SummaryReport report =
        write_summary_report(std::move(summary), utf8_paths(shown_paths(selected_files)), results_settings);

    results_view_->show_report(report.lines, noise_panel_->entries_note());

    histograms_all = std::move(report.all);
    histograms_best90 = std::move(report.best90);
    report_written = true;
}

// The override cursor is a stack: one entry at the most, and only while reading.
void VOVIzurororApp::_show_reading_cursor(bool reading) {
    if (reading == reading_cursor_shown_) return;
    reading_cursor_shown_ = reading;
    if (reading)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void VOVIzurororApp::_stop_posting() {
    if (poster_) poster_->close();
}

}  // namespace korax
