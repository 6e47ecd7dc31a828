// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/report_details_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korax {

namespace {

constexpr int RULE_LINES = 4;    // the rules field's height, in lines
constexpr int FIELD_CHARS = 48;  // the fields' least width, in average characters

// A string_view need not end in a null character, so the length is passed along.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ReportDetailsDialog::ReportDetailsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Report details"));
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < REPORT_DETAIL_FIELDS.size(); ++i) {
        const ReportDetailField& field = REPORT_DETAIL_FIELDS[i];
        auto* edit = new QLineEdit(this);
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * FIELD_CHARS);
        edit->setObjectName(QStringLiteral("detail_") + q(field.key));
        form->addRow(q(field.label) + ':', edit);
        // Edit i belongs to REPORT_DETAIL_FIELDS[i]; accept() relies on this order when it fills
        // the values by index.
        details_[i] = edit;
    }
    rules_ = new QPlainTextEdit(this);
    rules_->setObjectName(QStringLiteral("rules_edit"));
    // Tab moves on to the next control instead of typing a tab into a rule.
    rules_->setTabChangesFocus(true);
    rules_->setPlaceholderText(QStringLiteral("one per line, such as\nmean>=0.50\nmin>=0.45"));
    // Text lines plus frame and document margin at top and bottom: with 16 px lines, a 1 px frame
    // and a 4 px margin, 4 * 16 + 2 * 5 = 74 px.
    rules_->setFixedHeight(
        rules_->fontMetrics().lineSpacing() * RULE_LINES +
        2 * (rules_->frameWidth() + static_cast<int>(rules_->document()->documentMargin())));
    form->addRow(QStringLiteral("Rules:"), rules_);

    rules_error_ = new QLabel(this);
    rules_error_->setObjectName(QStringLiteral("rules_error"));
    rules_error_->setWordWrap(true);
    rules_error_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Continue..."));
    // accept is virtual, so this connection runs the override below, which can refuse to close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(rules_error_);
    box->addWidget(buttons);
}

// Collects the input in a local request and stores it only once every rule has parsed, so a
// refused attempt leaves request_ as it was.
void ReportDetailsDialog::accept() {
    PdfReportRequest request;
    for (std::size_t i = 0; i < details_.size(); ++i)
        request.details.values[i] = details_[i]->text().trimmed().toStdString();
    const QStringList lines = rules_->toPlainText().split('\n');
    for (const QString& line : lines) {
        // Blank lines are skipped, so an empty field means no rules and is accepted.
        if (line.trimmed().isEmpty()) continue;
        try {
            request.rules.push_back(parse_acceptance_rule(line.trimmed().toStdString()));
        } catch (const AcceptanceRuleError& e) {
            // The first rule that fails to parse ends the attempt: its message appears, the focus
            // returns to the rules, and the dialog stays open because QDialog::accept is not
            // reached.
            rules_error_->setText(QString::fromStdString(e.what()));
            rules_error_->show();
            rules_->setFocus();
            return;
        }
    }
    // Stored before the base class closes the dialog, so the request is complete by the time the
    // dialog reports acceptance.
    request_ = std::move(request);
    QDialog::accept();
}

}  // namespace korax
