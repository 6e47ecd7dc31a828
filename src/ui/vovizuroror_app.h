// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: it owns the main window, whose panels hold the
// widgets, and the state the analysis run and the report share, where the
// panels keep the values the user sets. It answers the panels' buttons.
// Everything here belongs to the GUI thread except `shared`, which a run's
// worker holds as well.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "model/analysis.h"
#include "model/analyzed_run.h"
#include "model/bands.h"
#include "model/settings.h"
#include "report/histogram_data.h"
#include "report/summary_stats.h"
#include "run/shared_run_state.h"
#include "ui/main_window.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

namespace korax {

class Dialogs;
class FilePanel;
class GuiPoster;
class NoisePanel;
class ResultsView;
class RunBar;
class WindowRunView;

// fflush of stdout and stderr, then std::_Exit: no destructors, no waiting for
// a worker thread.
[[noreturn]] void end_process_now(int status);

class VOVIzurororApp {
public:
    // Takes ownership of `root`; `dialogs` must outlive the object.
    VOVIzurororApp(MainWindow* root, Dialogs& dialogs);
    ~VOVIzurororApp();
    VOVIzurororApp(const VOVIzurororApp&) = delete;
    VOVIzurororApp& operator=(const VOVIzurororApp&) = delete;

    // The close request. During an export the window stays, busy, until the file
    // is written (or its failure shown), and closes then; false while it waits.
    bool on_close();

    // The settings as the panels last wrote them, copied under the lock, as the
    // report prints them.
    RunSettings run_settings() const;

    // File selection panel.
    void select_files();
    void reset_file_selection();
    void reset_path_and_files();
    void _refresh_listbox();
    // Files named on the command line, as if chosen in "Choose files": the list
    // becomes `files` and the dialog's folder theirs. An empty list changes nothing.
    void open_files(const QStringList& files);
    // Files dropped on the window: the CSV files among them are opened, the
    // others named in a message.
    void open_dropped_files(const QStringList& files);

    // Noise-level panel.
    void _update_noise_ZA();
    void _update_noise_buttons();
    void _increment_noise();
    void _decrement_noise();
    void _toggle_noise();

    // Run bar and results.
    void start_process_thread();
    void cancel_process();
    void display_results(PreparedSummary summary);
    // The results area's context menu: the last report in a format of
    // EXPORT_FORMATS (report/export_formats.h) that it offers: the report as
    // shown ("text"), the test points as "csv" or "json", the PDF report ("pdf":
    // first its details and rules, then the file).
    void save_as(std::string_view format);
    // Qt's own entries of the results area, then one for each format above and
    // "Show test points..."; the caller owns it.
    QMenu* _results_context_menu();
    // Writes what `make_bytes` returns to `file` on a worker thread; `make_bytes`
    // must hold everything it reads.
    void _export_in_background(const QString& file, std::function<std::string()> make_bytes);
    void _export_finished(const QString& failure);
    // "Show test points...": a window with every test point of the last report.
    void show_test_points();
    void show_histograms();
    void _show_histograms(const HistogramFigureData& figure);

    // True from a press that starts a run until the last call its worker posted has run.
    bool run_active = false;
    // True while a file of the results area's menu is made and written; the
    // menu's four entries wait for it.
    bool export_active = false;

    MainWindow* root;  // deleted by on_close or by the destructor
    Dialogs& dialogs;
    // Replaced by tests, which must not end the test process.
    std::function<void(int status)> end_process = end_process_now;

    // The only state a worker touches; it keeps its own reference to it.
    std::shared_ptr<SharedRunState> shared = std::make_shared<SharedRunState>();
    std::atomic<bool>& cancel_requested = shared->cancel_requested;

    std::optional<QString> path;           // the remembered directory
    std::optional<QString> export_folder;  // where the last file of the results area's menu went
    QStringList selected_files;

    // What "include" writes back into the entries.
    BandValues saved_noise_levels = DEFAULT_NOISE_LEVELS;

    // The last report's results, the files the run read and where each test
    // point came from; shared with a running export, never changed in place.
    std::shared_ptr<const AnalyzedRun> results = std::make_shared<const AnalyzedRun>();
    RunSettings results_settings;                    // as the last report printed them
    std::string results_time;                        // when the last report was written (the PDF's)
    HistogramSet histograms_all, histograms_best90;  // the last report's
    bool report_written = false;

    // The widgets the window's parts are known by. Each is its panel's, which
    // alone changes it; they are null once the window is gone.
    QListWidget* file_listbox = nullptr;
    std::array<QLineEdit*, BAND_COUNT> noise_vars{};  // the band entries, band order
    QLabel* noise_z_label = nullptr;
    QLabel* noise_a_label = nullptr;
    QPushButton* noise_dec_btn = nullptr;
    QPushButton* noise_inc_btn = nullptr;
    QPushButton* cancel_btn = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* progress_label = nullptr;
    QPushButton* hist_btn = nullptr;
    QTextEdit* result_box = nullptr;

private:
    friend class WindowRunView;

    void _build_file_ui();
    void _build_noise_ui();
    void _build_options_ui();
    void _build_analyze_ui();
    void _build_results_ui();
    void _build_results_menu();

    bool _may_export() const;
    // The fields above that name the panels' widgets, set once they are built
    // (result_box as the results area is, for its menu).
    void _hold_part_widgets();

    void _stop_posting();
    // The busy cursor over the window while a run's worker reads its files.
    void _show_reading_cursor(bool reading);
    bool reading_cursor_shown_ = false;
    // A close request came during an export; the export's end closes the window.
    bool close_pending_ = false;

    // The window's panels, children of root.
    FilePanel* file_panel_ = nullptr;
    NoisePanel* noise_panel_ = nullptr;
    RunBar* run_bar_ = nullptr;
    ResultsView* results_view_ = nullptr;

    // The window side of a run; created at the first press.
    std::unique_ptr<WindowRunView> run_view_;
    std::shared_ptr<GuiPoster> poster_;
};

}  // namespace korax
