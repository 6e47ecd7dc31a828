// The results area's context menu: Qt's own entries, then saving the report and
// exporting the test points of the last report.

#include <functional>
#include <string>

#include <QDir>
#include <QMenu>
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
constexpr SaveTarget JSON_TARGET{"Export test points as JSON", "testpoints.json", "JSON files (*.json)", "json"};

// Asks for a file and writes `bytes()` to it, completely or not at all; the
// bytes are made only once the user has chosen a file.
void save_to_chosen_file(VOVIzurororApp& app, const SaveTarget& target, const std::function<std::string()>& bytes) {
    const QString folder = app.path.value_or(QDir::currentPath());
    const QString file = app.dialogs.save_file_name(app.root, target.dialog_title,
                                                    QDir(folder).filePath(target.file_name), target.filter,
                                                    target.suffix);
    if (file.isEmpty()) return;
    try {
        write_file_replacing(file.toStdString(), bytes());
    } catch (const OutputFileError& e) {
        app.dialogs.warning(app.root, "Save failed", QString::fromStdString(e.what()));
    }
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
        action->setEnabled(report_written);
        QObject::connect(action, &QAction::triggered, menu, [this, handler] { (this->*handler)(); });
    };
    add("Save report as...", &VOVIzurororApp::save_report);
    add("Export test points as CSV...", &VOVIzurororApp::export_testpoints_csv);
    add("Export test points as JSON...", &VOVIzurororApp::export_testpoints_json);
    return menu;
}

void VOVIzurororApp::save_report() {
    if (!report_written) return;
    // The text as shown, with whatever the user has typed into it.
    save_to_chosen_file(*this, REPORT_TARGET, [this] { return result_box->toPlainText().toStdString(); });
}

void VOVIzurororApp::export_testpoints_csv() {
    if (!report_written) return;
    save_to_chosen_file(*this, CSV_TARGET,
                        [this] { return testpoints_csv(results_files, results, results_origins); });
}

void VOVIzurororApp::export_testpoints_json() {
    if (!report_written) return;
    save_to_chosen_file(*this, JSON_TARGET, [this] {
        return results_json(results_files, results, results_origins, results_settings);
    });
}

}  // namespace korax
