// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "platform/platform.h"

namespace korax {

namespace {

// A file dialog writes its folder history and layout into the user's settings
// (~/.config/QtProject.conf, HKCU\Software\QtProject on Windows) when it is
// destroyed, and the program writes nothing but its icon copy. So each kind of
// file dialog is one object that serves every call and is never destroyed: it
// has no parent between calls (a parent would take it along when deleted), and
// the process ends by std::_Exit, which runs no destructor. An open dialog
// keeps what it last chose in its name field, as within one use.
enum class DialogKind { open, save };

class BorrowedFileDialog {
public:
    BorrowedFileDialog(DialogKind kind, QWidget* parent, const QString& title)
        : dialog_(shared_dialog(kind)) {
        dialog_.setParent(parent, dialog_.windowFlags());
        dialog_.setWindowTitle(title);
    }
    ~BorrowedFileDialog() { dialog_.setParent(nullptr, dialog_.windowFlags()); }
    BorrowedFileDialog(const BorrowedFileDialog&) = delete;
    BorrowedFileDialog& operator=(const BorrowedFileDialog&) = delete;

    QFileDialog* operator->() const { return &dialog_; }

    // Qt's own dialog keeps its name field from call to call, and a name it is
    // given is not selected: typed text would go beside it. The field is
    // emptied, or its name selected, so that typing replaces it.
    void clear_name(const QString& directory) const {
        if (QLineEdit* name = name_field()) {
            name->clear();
            // Its list still selects what the last call chose, and an empty name
            // selects the folder itself: either would be chosen beside a name typed.
            if (auto* list = dialog_.findChild<QAbstractItemView*>(QStringLiteral("listView")))
                list->clearSelection();
            return;
        }
#ifdef _WIN32
        // Windows' own dialog is made anew for every call, with the first file
        // the last one chose in its name field unless something else is
        // selected: a folder, which leaves the field empty.
        dialog_.selectFile(QDir(directory).absolutePath());
#else
        (void)directory;
#endif
    }
    void select_name() const {
        if (QLineEdit* name = name_field()) name->selectAll();
    }
    // The platform's own dialog is shown in place of Qt's.
    bool is_native() const { return name_field() == nullptr; }

    // The chosen files; none when the user cancels.
    QStringList exec() const {
        if (dialog_.exec() != QDialog::Accepted) return {};
        return dialog_.selectedFiles();
    }

private:
    QLineEdit* name_field() const { return dialog_.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    static QFileDialog& shared_dialog(DialogKind kind) {
        // Deliberately never deleted, see above.
        static auto* const open = new QFileDialog;
        static auto* const save = new QFileDialog;
        return kind == DialogKind::open ? *open : *save;
    }
    QFileDialog& dialog_;
};

}  // namespace

QStringList QtDialogs::open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                       const QString& filter) {
    BorrowedFileDialog dialog(DialogKind::open, parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(filter);
    dialog->setDirectory(directory);
    dialog.clear_name(directory);
    return dialog.exec();
}

QString QtDialogs::save_file_name(QWidget* parent, const QString& title, const QString& proposed,
                                  const QString& filter, const QString& suffix) {
    BorrowedFileDialog dialog(DialogKind::save, parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilter(filter);
    const QFileInfo start(proposed);
    dialog->setDirectory(start.path());
    dialog->selectFile(start.fileName());
    dialog.select_name();
    // Windows' own dialog, once it is up, gets its name selected the same way.
    QTimer select_native_name;
    QObject::connect(&select_native_name, &QTimer::timeout, &select_native_name, [&select_native_name] {
        if (platform::select_text_of_focused_dialog_edit()) select_native_name.stop();
    });
    if (dialog.is_native()) select_native_name.start(20);
    const QStringList chosen = dialog.exec();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

std::optional<PdfReportRequest> QtDialogs::pdf_report_request(QWidget* parent) {
    ReportDetailsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.request();
}

namespace {

// As plain text: a message that names a file "<b>hall</b>.csv" would otherwise
// be taken for rich text and show it as a bold "hall.csv".
void show_message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    show_message(parent, QMessageBox::Information, title, text);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    show_message(parent, QMessageBox::Warning, title, text);
}

}  // namespace korax
