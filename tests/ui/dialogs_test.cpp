// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own message boxes, opened for real and answered.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "ui/dialogs.h"

namespace korax::test {
namespace {

// A message names files and rules as given: "<b>hall</b>.csv" is shown as
// written, not taken for rich text and shown as a bold "hall.csv".
TEST(QtDialogs, MessageBoxesShowTheirTextAsPlainText) {
    using Show = void (QtDialogs::*)(QWidget*, const QString&, const QString&);
    for (const Show show : {Show{&QtDialogs::warning}, Show{&QtDialogs::information}}) {
        QtDialogs dialogs;
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no message box open";
            format = box->textFormat();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        (dialogs.*show)(nullptr, "Save failed", "Could not write <b>hall</b>.csv: Is a directory.");
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(text, "Could not write <b>hall</b>.csv: Is a directory.");
    }
}

}  // namespace
}  // namespace korax::test
