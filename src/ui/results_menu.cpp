// SPDX-License-Identifier: GPL-3.0-or-later
// The results area's context menu: Qt's own entries, then saving the report and
// exporting the test points of the last report.

#include <cerrno>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QTextEdit>

#include "output/output_file.h"
#include "report/results_json.h"
#include "report/testpoint_csv.h"
#include "ui/dialogs.h"
#include "ui/vovizuroror_app.h"

namespace korax {
namespace {

struct SaveTarget {
    const char* dialog_title;
    const char* file_name;  // proposed in the remembered folder
    const char* filter;
    const char* suffix;
};

constexpr SaveTarget REPORT_TARGET{"Save report as", "report.txt", "Text files (*.txt)", "txt"};
constexpr SaveTarget CSV_TARGET{"Export test points as CSV", "testpoints.csv", "CSV files (*.csv)", "csv"};
constexpr SaveTarget JSON_TARGET{"Export test points as JSON", "testpoints.json", "JSON files (*.json)",
                                 "json"};

// Asks for a file and writes what `make_bytes` returns to it, completely or not
// at all, off the GUI thread: a million test points take seconds to write out.
void save_to_chosen_file(VOVIzurororApp& app, const SaveTarget& target,
                         std::function<std::string()> make_bytes) {
    const QString folder = app.path.value_or(QDir::currentPath());
    const QString file = app.dialogs.save_file_name(
        app.root, target.dialog_title, QDir(folder).filePath(target.file_name), target.filter, target.suffix);
    if (file.isEmpty()) return;
    app._export_in_background(file, std::move(make_bytes));
}

}  // namespace

void VOVIzurororApp::_build_results_menu() {
    result_box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(result_box, &QWidget::customContextMenuRequested, result_box, [this](const QPoint& at) {
        QMenu* menu = _results_context_menu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A scroll area reports the position in its viewport's coordinates.
        menu->popup(result_box->viewport()->mapToGlobal(at));
    });
}

QMenu* VOVIzurororApp::_results_context_menu() {
    QMenu* menu = result_box->createStandardContextMenu();
    menu->addSeparator();
    const auto add = [&](const char* text, void (VOVIzurororApp::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setEnabled(report_written && !export_active);
        // Queued, on the results area: the entry opens a modal file dialog, and
        // the menu, deleted on close, must be out of its own activation first.
        // (Windows' native dialog runs the deferred delete in its own loop; the
        // menu then went on in freed memory.)
        QObject::connect(
            action, &QAction::triggered, result_box, [this, handler] { (this->*handler)(); },
            Qt::QueuedConnection);
    };
    add("Save report as...", &VOVIzurororApp::save_report);
    add("Export test points as CSV...", &VOVIzurororApp::export_testpoints_csv);
    add("Export test points as JSON...", &VOVIzurororApp::export_testpoints_json);
    return menu;
}

// The data is taken when the entry is chosen: a run that ends while the dialog
// is open or the file is written changes nothing of the export.
void VOVIzurororApp::save_report() {
    if (!report_written || export_active) return;
    // The text as shown, with whatever the user has typed into it.
    save_to_chosen_file(*this, REPORT_TARGET,
                        [text = result_box->toPlainText().toStdString()] { return text; });
}

void VOVIzurororApp::export_testpoints_csv() {
    if (!report_written || export_active) return;
    save_to_chosen_file(*this, CSV_TARGET,
                        [run = results] { return testpoints_csv(run->files, run->results, run->origins); });
}

void VOVIzurororApp::export_testpoints_json() {
    if (!report_written || export_active) return;
    save_to_chosen_file(*this, JSON_TARGET, [run = results, settings = results_settings] {
        return results_json(run->files, run->results, run->origins, settings);
    });
}

void VOVIzurororApp::_export_in_background(const QString& file, std::function<std::string()> make_bytes) {
    export_active = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // The worker holds its data and posts its outcome to the application
    // object, which outlives it; the window may be gone by then.
    auto finish = [window = QPointer<QWidget>(root), this](std::string failure) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, this, failure = std::move(failure)] {
                QGuiApplication::restoreOverrideCursor();
                if (window) _export_finished(failure);
            },
            Qt::QueuedConnection);
    };
    try {
        // Detached, as a run's worker: closing the window ends the process at once.
        std::thread([path = file.toStdString(), make_bytes = std::move(make_bytes), finish] {
            try {
                write_file_replacing(path, make_bytes());
                finish({});
            } catch (const OutputFileError& e) {
                finish(e.what());
            } catch (const std::bad_alloc&) {
                // A million test points as JSON need several hundred megabytes.
                finish(OutputFileError(path, std::generic_category().message(ENOMEM)).what());
            }
        }).detach();
    } catch (const std::system_error& e) {
        finish(OutputFileError(file.toStdString(), e.code().message()).what());
    }
}

void VOVIzurororApp::_export_finished(const std::string& failure) {
    export_active = false;
    if (!failure.empty()) dialogs.warning(root, "Save failed", QString::fromStdString(failure));
}

}  // namespace korax
