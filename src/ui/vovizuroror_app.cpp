// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vovizuroror_app.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include "report/summary_report.h"
#include "ui/dialogs.h"
#include "ui/file_panel.h"
#include "ui/gui_poster.h"
#include "ui/main_window.h"
#include "ui/noise_panel.h"
#include "ui/options_panel.h"
#include "ui/results_view.h"
#include "ui/run_bar.h"
#include "ui/window_icon.h"
#include "ui/window_placement.h"
#include "ui/window_run_view.h"

namespace korax {

// Builds the main window row by row, ties the panels' signals to the application's methods, and
// takes window and process down again. The constructor runs the build steps first and then looks
// up single widgets by object name, so that other methods can reach them. The noise and options
// panels are given the settings in `shared` by reference. A close request is put off while an
// export runs; otherwise posting stops, the window is deleted, the pointers into it are cleared
// and `end_process` is called last. By default that is the function below, which flushes first
// because std::_Exit need not write out buffered output.
void end_process_now(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

VOVIzurororApp::VOVIzurororApp(MainWindow* root_window, Dialogs& dialog_seam)
    : root(root_window), dialogs(dialog_seam) {
    root->setWindowTitle(QString::fromStdString(program_title() + " v2.90"));
    place_window(root, QPoint(25, 25), QSize(1000, 975));
    set_window_icon(root);

    _build_file_ui();
    _build_noise_ui();
    _build_options_ui();
    _build_analyze_ui();
    _build_results_ui();
    // Must follow the build steps: findChild sees just the children that exist when it is called
    // and gives null for a name it does not find.
    _hold_part_widgets();
    root->on_files_dropped = [this](const QStringList& files) { open_dropped_files(files); };
    // Needs result_box, which _build_results_ui has set. A QTextEdit is a scroll area, so drag and
    // drop events over its text go to the viewport and not to the widget itself.
    root->take_file_drops_from(result_box->viewport());

    _update_noise_ZA();
    _update_noise_buttons();
}

VOVIzurororApp::~VOVIzurororApp() {
    _stop_posting();
    _show_reading_cursor(false);
    // Null after on_close, where deleting it again does nothing.
    delete root;
}

RunSettings VOVIzurororApp::run_settings() const { return shared->copy_run_settings(); }

void VOVIzurororApp::_build_file_ui() {
    file_panel_ = new FilePanel(root->rows());
    root->add_row(file_panel_);
    // The panel is also the context object of the connection, so the connection ends when the
    // panel is destroyed.
    QObject::connect(file_panel_, &FilePanel::choose_files_pressed, file_panel_, [this] { select_files(); });
    QObject::connect(file_panel_, &FilePanel::reset_files_pressed, file_panel_,
                     [this] { reset_file_selection(); });
    QObject::connect(file_panel_, &FilePanel::reset_path_pressed, file_panel_,
                     [this] { reset_path_and_files(); });
}

void VOVIzurororApp::_build_noise_ui() {
    noise_panel_ = new NoisePanel(*shared, root->rows());
    root->add_row(noise_panel_);
}

void VOVIzurororApp::_build_options_ui() {
    auto* options = new OptionsPanel(*shared, root->rows());
    root->add_row(options);
    QObject::connect(options, &OptionsPanel::noise_switched, options, [this] { _toggle_noise(); });
}

void VOVIzurororApp::_build_analyze_ui() {
    run_bar_ = new RunBar(root->rows());
    root->add_row(run_bar_);
    QObject::connect(run_bar_, &RunBar::analyze_pressed, run_bar_, [this] { start_process_thread(); });
    QObject::connect(run_bar_, &RunBar::cancel_pressed, run_bar_, [this] { cancel_process(); });

    auto* hist_row = new HistogramRow(root->rows());
    root->add_row(hist_row);
    QObject::connect(hist_row, &HistogramRow::histograms_pressed, hist_row, [this] { show_histograms(); });
}

void VOVIzurororApp::_build_results_ui() {
    results_view_ = new ResultsView(root->rows());
    root->add_row(results_view_, /*grows=*/true);
    result_box = results_view_->findChild<QTextEdit*>("result_box");
    _build_results_menu();
}

void VOVIzurororApp::_hold_part_widgets() {
    file_listbox = root->findChild<QListWidget*>("file_listbox");
    // The band index is part of the object name: noise_vars[0] is the entry named "noise_entry_0".
    for (std::size_t k = 0; k < BAND_COUNT; ++k)
        noise_vars[k] = root->findChild<QLineEdit*>(QStringLiteral("noise_entry_%1").arg(k));
    noise_z_label = root->findChild<QLabel*>("noise_z_label");
    noise_a_label = root->findChild<QLabel*>("noise_a_label");
    noise_dec_btn = root->findChild<QPushButton*>("noise_dec_btn");
    noise_inc_btn = root->findChild<QPushButton*>("noise_inc_btn");
    cancel_btn = root->findChild<QPushButton*>("cancel_btn");
    progress = root->findChild<QProgressBar*>("progress");
    progress_label = root->findChild<QLabel*>("progress_label");
    hist_btn = root->findChild<QPushButton*>("hist_btn");
}

bool VOVIzurororApp::on_close() {
    if (export_active) {
        // Ending now would lose the file and leave its temporary beside the target.
        // The busy cursor stays; nothing else may start meanwhile.
        close_pending_ = true;
        root->setEnabled(false);
        return false;
    }
    // This asks the event loop to end and returns, so the steps below still run.
    QCoreApplication::quit();
    // From here on no call of a worker reaches the window, queued ones included.
    _stop_posting();
    // The histogram windows are children of root and go with it.
    delete std::exchange(root, nullptr);
    // These widgets went with root. The pointers matter when a replaced end_process returns and
    // this object lives on.
    file_panel_ = nullptr;
    noise_panel_ = nullptr;
    run_bar_ = nullptr;
    results_view_ = nullptr;
    file_listbox = nullptr;
    noise_vars = {};
    noise_z_label = noise_a_label = nullptr;
    noise_dec_btn = noise_inc_btn = cancel_btn = hist_btn = nullptr;
    progress = nullptr;
    progress_label = nullptr;
    result_box = nullptr;
    // A running analysis is neither told nor waited for: it writes no file.
    end_process(0);
    return true;
}

}  // namespace korax
