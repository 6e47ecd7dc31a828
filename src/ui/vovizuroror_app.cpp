// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vovizuroror_app.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "report/summary_report.h"
#include "ui/dialogs.h"
#include "ui/gui_poster.h"
#include "ui/main_window.h"
#include "ui/panel_layout.h"
#include "ui/window_icon.h"
#include "ui/window_placement.h"
#include "ui/window_run_view.h"

namespace korax {

void end_process_now(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

VOVIzurororApp::VOVIzurororApp(QWidget* root_window, Dialogs& dialog_seam)
    : root(root_window), dialogs(dialog_seam) {
    root->setWindowTitle(QString::fromStdString(program_title() + " v2.90"));
    place_window(root, QPoint(25, 25), QSize(1000, 975));
    set_window_icon(root);

    // On a small screen at a large scale the window is lower or narrower than
    // its rows need: then, and only then, they scroll.
    auto* scroller = new QScrollArea(root);
    scroller->setObjectName("window_rows_scroller");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    window_rows = new QWidget(scroller);
    auto* rows = new QVBoxLayout(window_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    _build_file_ui();
    _build_noise_ui();
    _build_options_ui();
    _build_analyze_ui();
    _build_results_ui();
    scroller->setWidget(window_rows);
    auto* frame = new QVBoxLayout(root);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroller);
    if (auto* window = dynamic_cast<MainWindow*>(root)) {
        window->on_files_dropped = [this](const QStringList& files) { open_dropped_files(files); };
        window->take_file_drops_from(result_box->viewport());
    }

    _update_noise_ZA();
    _update_noise_buttons();
}

VOVIzurororApp::~VOVIzurororApp() {
    _stop_posting();
    _show_reading_cursor(false);
    delete root;
}

RunSettings VOVIzurororApp::run_settings() const { return shared->copy_run_settings(); }

void VOVIzurororApp::_build_analyze_ui() {
    auto* run_bar = add_row<QHBoxLayout>(window_rows, "run_bar", 0, 10, 0, 10);
    QWidget* frame = run_bar->parentWidget();

    auto* analyze_btn = new QPushButton("Import and analyze", frame);
    analyze_btn->setObjectName("analyze_btn");
    QObject::connect(analyze_btn, &QPushButton::clicked, analyze_btn, [this] { start_process_thread(); });
    cancel_btn = new QPushButton("Cancel", frame);
    cancel_btn->setObjectName("cancel_btn");
    QObject::connect(cancel_btn, &QPushButton::clicked, cancel_btn, [this] { cancel_process(); });
    progress = new QProgressBar(frame);
    progress->setObjectName("progress");
    progress->setOrientation(Qt::Horizontal);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->setFixedWidth(200);
    progress_label = new QLabel("Progress:", frame);
    progress_label->setObjectName("progress_label");

    run_bar->addSpacing(5);
    run_bar->addWidget(analyze_btn, 0, Qt::AlignVCenter);
    run_bar->addSpacing(10);
    run_bar->addWidget(cancel_btn, 0, Qt::AlignVCenter);
    run_bar->addSpacing(10);
    run_bar->addWidget(progress, 0, Qt::AlignVCenter);
    run_bar->addWidget(progress_label, 0, Qt::AlignVCenter);
    run_bar->addSpacing(5);
    run_bar->addStretch(1);

    auto* hist_row = add_row<QHBoxLayout>(window_rows, "hist_row", 5, 5, 0, 0);
    hist_btn = new QPushButton("Display histograms", hist_row->parentWidget());
    hist_btn->setObjectName("hist_btn");
    QObject::connect(hist_btn, &QPushButton::clicked, hist_btn, [this] { show_histograms(); });
    hist_row->addWidget(hist_btn);
    hist_row->addStretch(1);
}

void VOVIzurororApp::_build_results_ui() {
    auto* area = add_row<QVBoxLayout>(window_rows, "results_area", 8, 4, 8, 4, /*grows=*/true);
    result_box = new QTextEdit(area->parentWidget());
    result_box->setObjectName("result_box");
    result_box->setAccessibleName("Report");
    result_box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    result_box->setLineWrapMode(QTextEdit::NoWrap);
    // Pasted rich text would bring its own fonts into the report's columns.
    result_box->setAcceptRichText(false);
    result_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->addWidget(result_box, 1);
    report_note = new QLabel(area->parentWidget());
    report_note->setObjectName("report_note");
    report_note->setWordWrap(true);
    report_note->setTextFormat(Qt::PlainText);
    report_note->setContentsMargins(0, 4, 0, 0);
    report_note->hide();
    area->addWidget(report_note);
    _build_results_menu();
}

bool VOVIzurororApp::on_close() {
    if (export_active) {
        // Ending now would lose the file and leave its temporary beside the target.
        // The busy cursor stays; nothing else may start meanwhile.
        close_pending_ = true;
        root->setEnabled(false);
        return false;
    }
    QCoreApplication::quit();
    // From here on no call of a worker reaches the window, queued ones included.
    _stop_posting();
    // The histogram windows are children of root and go with it.
    delete std::exchange(root, nullptr);
    file_listbox = nullptr;
    noise_vars = {};
    noise_z_label = noise_a_label = nullptr;
    noise_dec_btn = noise_inc_btn = cancel_btn = hist_btn = nullptr;
    progress = nullptr;
    progress_label = nullptr;
    result_box = nullptr;
    report_note = nullptr;
    // A running analysis is neither told nor waited for: it writes no file.
    end_process(0);
    return true;
}

}  // namespace korax
