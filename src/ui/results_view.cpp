// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results_view.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ui/panel_layout.h"

namespace korax {

ResultsView::ResultsView(QWidget* parent) : QWidget(parent) {
    auto* area = row_layout<QVBoxLayout>(this, "results_area", 8, 4, 8, 4, /*grows=*/true);
    result_box_ = new QTextEdit(this);
    result_box_->setObjectName("result_box");
    result_box_->setAccessibleName("Report");
    result_box_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    result_box_->setLineWrapMode(QTextEdit::NoWrap);
    // Pasted rich text would bring its own fonts into the report's columns.
    result_box_->setAcceptRichText(false);
    result_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->addWidget(result_box_, 1);
    report_note_ = new QLabel(this);
    report_note_->setObjectName("report_note");
    report_note_->setWordWrap(true);
    report_note_->setTextFormat(Qt::PlainText);
    report_note_->setContentsMargins(0, 4, 0, 0);
    report_note_->hide();
    area->addWidget(report_note_);
}

void ResultsView::show_report(const std::vector<ReportLine>& lines, const QString& note) {
    // The report is not an edit of the user's: writing it leaves nothing to undo
    // (one Ctrl+Z would take it away), while what the user types next can be undone.
    QTextDocument* document = result_box_->document();
    document->setUndoRedoEnabled(false);
    result_box_->clear();
    const QTextCharFormat plain;
    QTextCharFormat underline;  // the heading style: underlined, nothing else changed
    underline.setFontUnderline(true);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const ReportLine& line : lines) {
        cursor.insertText(QString::fromStdString(line.text), line.underlined ? underline : plain);
        cursor.insertText(QStringLiteral("\n"), plain);
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    result_box_->moveCursor(QTextCursor::Start);
    report_note_->setText(note);
    report_note_->setVisible(!note.isEmpty());
}

}  // namespace korax
