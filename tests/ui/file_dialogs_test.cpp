// SPDX-License-Identifier: GPL-3.0-or-later
// The real file dialogs as a user meets them: what is typed into the name
// field replaces what the field held, call after call.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "app_fixture.h"
#include "test_files.h"

namespace korax::test {
namespace {

// Runs `answer` on the name field of the file dialog that opens next, as soon
// as it is shown; a dialog still open afterwards is cancelled.
void when_next_file_dialog_shows(std::function<void(QLineEdit* name)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        // The name completer's list of the last call may still be open here,
        // where no window manager closes it; it would take the keys.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        auto* name = qobject_cast<QLineEdit*>(dialog->focusWidget());
        EXPECT_NE(name, nullptr) << "the name field has the focus";
        if (name != nullptr) answer(name);
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start();
}

void type_and_return(QLineEdit* name, const QString& text) {
    QTest::keyClicks(name, text);
    QTest::keyClick(name, Qt::Key_Return);
}

class FileDialogs : public AppTest {
protected:
    ScratchDir dir{"korax-ui-dialogs"};
    // As Qt writes paths, with "/" also on Windows.
    QString in_dir(const char* name) const {
        return QDir::fromNativeSeparators(QString::fromStdString((dir / name).string()));
    }
    QtDialogs real;
};

TEST_F(FileDialogs, TheProposedNameIsSelectedAndATypedOneReplacesIt) {
    show();
    const struct {
        const char* proposed;
        const char* typed;
        const char* chosen;
    } cases[] = {
        {"lecture_hall-report.pdf", "mine", "mine.pdf"},
        {"lecture_hall-and-1-more-report.pdf", "second.pdf", "second.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        when_next_file_dialog_shows([&c](QLineEdit* name) {
            EXPECT_EQ(name->text(), c.proposed);
            EXPECT_EQ(name->selectedText(), c.proposed);
            type_and_return(name, c.typed);
        });
        EXPECT_EQ(real.save_file_name(app->root, "Export report as PDF", in_dir(c.proposed),
                                      "PDF files (*.pdf)", "pdf"),
                  in_dir(c.chosen));
    }
}

TEST_F(FileDialogs, TheOpenDialogsNameFieldStartsEmpty) {
    show();
    write_file(dir / "a.csv", "");
    when_next_file_dialog_shows([](QLineEdit* name) {
        EXPECT_EQ(name->text(), "");
        type_and_return(name, "a.csv");
    });
    EXPECT_EQ(real.open_file_names(app->root, "Select CSV files", in_dir(""), "CSV (*.csv)"),
              QStringList({in_dir("a.csv")}));
    // The next call, after a choice: empty again, and what was chosen then is
    // not chosen again beside the name typed now.
    write_file(dir / "b.csv", "");
    when_next_file_dialog_shows([](QLineEdit* name) {
        EXPECT_EQ(name->text(), "");
        type_and_return(name, "b.csv");
    });
    EXPECT_EQ(real.open_file_names(app->root, "Select CSV files", in_dir(""), "CSV (*.csv)"),
              QStringList({in_dir("b.csv")}));
}

}  // namespace
}  // namespace korax::test
