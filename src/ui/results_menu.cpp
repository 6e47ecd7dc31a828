// SPDX-License-Identifier: GPL-3.0-or-later
// The results area's context menu: Qt's own entries, then saving the report,
// exporting the test points of the last report and the PDF report.

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>

#include "output/output_file.h"
#include "pdf/pdf_report.h"
#include "report/acceptance.h"
#include "report/export_formats.h"
#include "text/message_text.h"
#include "threads/resident_thread.h"
#include "ui/dialogs.h"
#include "ui/save_proposal.h"
#include "ui/vovizuroror_app.h"

namespace korax {
namespace {

// Tells the user, from the export's thread, once per report, which characters
// the PDF shows as empty boxes; posted to the application object as the
// export's outcome is, since the window may be gone by then.
std::function<void(const std::vector<char32_t>&)> missing_characters_teller(QWidget* root, Dialogs& dialogs) {
    return [window = QPointer<QWidget>(root), &dialogs](const std::vector<char32_t>& missing) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, &dialogs, text = QString::fromStdString(missing_characters_warning(missing))] {
                if (window) dialogs.warning(window, "PDF report", text);
            },
            Qt::QueuedConnection);
    };
}

// What the results menu saves in a format of EXPORT_FORMATS, in the menu's order.
struct SaveTarget {
    std::string_view format;  // its row of EXPORT_FORMATS
    const char* title;        // the file dialog's; the menu entry's with "..."
    const char* what;         // the proposed name: the inputs' name, then this and the suffix
    const char* filter;
    const char* suffix;
    // The report as the results area shows it, with whatever the user has typed
    // into it, rather than as the format's writer would write it.
    bool as_shown = false;
};

constexpr SaveTarget SAVE_TARGETS[] = {
    {.format = "text",
     .title = "Save report as",
     .what = "report",
     .filter = "Text files (*.txt)",
     .suffix = "txt",
     .as_shown = true},
    {.format = "csv",
     .title = "Export test points as CSV",
     .what = "testpoints",
     .filter = "CSV files (*.csv)",
     .suffix = "csv"},
    {.format = "json",
     .title = "Export test points as JSON",
     .what = "testpoints",
     .filter = "JSON files (*.json)",
     .suffix = "json"},
    {.format = "pdf",
     .title = "Export report as PDF",
     .what = "report",
     .filter = "PDF files (*.pdf)",
     .suffix = "pdf"},
};

static_assert(
    [] {
        for (const SaveTarget& target : SAVE_TARGETS)
            if (std::none_of(EXPORT_FORMATS.begin(), EXPORT_FORMATS.end(),
                             [&](const ExportFormat& format) { return format.name == target.format; }))
                return false;
        return true;
    }(),
    "each save target is in a format of EXPORT_FORMATS");

const SaveTarget* save_target(std::string_view format) {
    for (const SaveTarget& target : SAVE_TARGETS)
        if (target.format == format) return &target;
    return nullptr;
}

// Asks for a file and writes what `take_data` returns to it, completely or not
// at all, off the GUI thread: a million test points take seconds to write out.
// The data is taken once the file is chosen: a report that arrived while the
// dialog was open is the one shown, so it is the one written.
// `take_data` is given the chosen file.
void save_to_chosen_file(VOVIzurororApp& app, const SaveTarget& target,
                         const std::function<std::function<std::string()>(const QString&)>& take_data) {
    const QString proposed =
        proposed_save_path(app.results->files, app.export_folder, app.path.value_or(QDir::currentPath()),
                           target.what, target.suffix);
    const QString file =
        app.dialogs.save_file_name(app.root, target.title, proposed, target.filter, target.suffix);
    if (file.isEmpty()) return;
    app.export_folder = QFileInfo(file).path();
    app._export_in_background(file, take_data(file));
}

// The window's wording, as "Import failed" words its message.
QString save_failure_message(const OutputFileError& error) {
    std::string text = "Could not write " + message_text(error.path()) + ": " + error.reason();
    if (!text.ends_with('.')) text += '.';
    return QString::fromStdString(text);
}

// The PDF report of the last report: first its details and rules, then the file.
void export_report_pdf(VOVIzurororApp& app, const SaveTarget& target) {
    const std::optional<PdfReportRequest> request = app.dialogs.pdf_report_request(app.root);
    if (!request) return;
    save_to_chosen_file(app, target, [&app, &request](const QString& file) -> std::function<std::string()> {
        // The figures are drawn by widgets, here; the pages on the worker.
        return [run = app.results, settings = app.results_settings, analyzed_at = app.results_time,
                request = *request, figures = pdf_figures(app.histograms_all, app.histograms_best90),
                path = file.toStdString(),
                tell_missing_characters = missing_characters_teller(app.root, app.dialogs)] {
            // The inputs as the run read them: a file changed or gone since is not read again.
            PdfReportContent content{.settings = settings,
                                     .details = request.details,
                                     .analyzed_at = analyzed_at,
                                     .inputs = run->inputs};
            if (!request.rules.empty())
                content.verdict =
                    judge_run(request.rules, *run, {.judge_incomplete = request.judge_incomplete});
            std::vector<char32_t> missing;
            const QByteArray bytes = pdf_report(*run, content, figures, &missing);
            if (bytes.isEmpty()) throw OutputFileError(path, "the PDF could not be drawn");
            if (!missing.empty()) tell_missing_characters(missing);
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        };
    });
}

}  // namespace

void VOVIzurororApp::_build_results_menu() {
    result_box->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates.
    const auto popup_at = [this](const QPoint& at) {
        QMenu* menu = _results_context_menu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(result_box->viewport()->mapToGlobal(at));
    };
    QObject::connect(result_box, &QWidget::customContextMenuRequested, result_box, popup_at);
    // The Menu key's twin, for keyboards without one; the menu opens at the text cursor.
    auto* shift_f10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), result_box);
    shift_f10->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shift_f10, &QShortcut::activated, result_box,
                     [this, popup_at] { popup_at(result_box->cursorRect().center()); });
}

QMenu* VOVIzurororApp::_results_context_menu() {
    QMenu* menu = result_box->createStandardContextMenu();
    menu->addSeparator();
    for (const SaveTarget& target : SAVE_TARGETS) {
        QAction* action = menu->addAction(QString(target.title) + "...");
        action->setEnabled(_may_export());
        // Queued, on the results area: the entry opens a modal file dialog, and
        // the menu, deleted on close, must be out of its own activation first.
        // (Windows' native dialog runs the deferred delete in its own loop; the
        // menu then went on in freed memory.)
        QObject::connect(
            action, &QAction::triggered, result_box, [this, format = target.format] { save_as(format); },
            Qt::QueuedConnection);
    }
    // Reads only what the report holds: open even while an export runs.
    QAction* show_points = menu->addAction("Show test points...");
    show_points->setEnabled(report_written);
    QObject::connect(show_points, &QAction::triggered, menu, [this] { show_test_points(); });
    return menu;
}

// A run replaces the report it would export; a second export would race the
// first for the same file.
bool VOVIzurororApp::_may_export() const { return report_written && !run_active && !export_active; }

// Each export holds what it writes: a run that ends while the file is written
// changes nothing of it.
void VOVIzurororApp::save_as(std::string_view format) {
    if (!_may_export()) return;
    const SaveTarget* const target = save_target(format);
    if (target == nullptr) return;
    if (target->as_shown) {
        // The text as shown, with whatever the user has typed into it.
        save_to_chosen_file(*this, *target, [this](const QString&) -> std::function<std::string()> {
            return [text = result_box->toPlainText().toStdString()] { return text; };
        });
        return;
    }
    const ExportFormat& written = *export_format(format);
    if (written.drawn_with_qt) {
        export_report_pdf(*this, *target);
        return;
    }
    save_to_chosen_file(*this, *target, [this, &written](const QString&) -> std::function<std::string()> {
        return [run = results, settings = results_settings, write = written.write] {
            return write({.run = *run, .settings = settings});
        };
    });
}

void VOVIzurororApp::_export_in_background(const QString& file, std::function<std::string()> make_bytes) {
    export_active = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // The worker holds its data and posts its outcome to the application
    // object, which outlives it; the window may be gone by then.
    auto finish = [window = QPointer<QWidget>(root), this](QString failure) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, this, failure = std::move(failure)] {
                QGuiApplication::restoreOverrideCursor();
                if (window) _export_finished(failure);
            },
            Qt::QueuedConnection);
    };
    try {
        // On the one thread that lives until the program ends: on Windows a
        // thread that ran Qt's code may fault as it ends (threads/resident_thread.h).
        // A close request waits for the export (on_close).
        threads::run_on_resident_thread([path = file.toStdString(), make_bytes = std::move(make_bytes),
                                         finish] {
            try {
                write_file_replacing(path, make_bytes());
                finish({});
            } catch (const OutputFileError& e) {
                finish(save_failure_message(e));
            } catch (const std::bad_alloc&) {
                // A million test points as JSON need several hundred megabytes.
                finish(save_failure_message(OutputFileError(path, std::generic_category().message(ENOMEM))));
            }
        });
    } catch (const std::system_error& e) {
        finish(save_failure_message(OutputFileError(file.toStdString(), e.code().message())));
    }
}

void VOVIzurororApp::_export_finished(const QString& failure) {
    export_active = false;
    if (!failure.isEmpty()) dialogs.warning(root, "Save failed", failure);
    if (close_pending_) on_close();
}

}  // namespace korax
