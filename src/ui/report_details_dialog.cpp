// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/report_details_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <string_view>

namespace korax {

namespace {

constexpr int RULE_LINES = 4;     // the rules field's height, in lines
constexpr int COMMENT_LINES = 4;  // the comment's, which wraps and scrolls
constexpr int FIELD_CHARS = 48;   // the fields' least width, in average characters
// The one detail that may run to paragraphs.
constexpr std::string_view LONG_DETAIL = "comment";

// Passes the size along because a string_view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text field of `lines` lines: tab moves on, and a long text wraps and scrolls.
void set_lines(QPlainTextEdit* edit, int lines) {
    edit->setTabChangesFocus(true);
    // The frame and the document's margin each count twice, above and below the text. With 16 px
    // lines, a 1 px frame and a 4 px margin, 4 lines need 64 + 2 * 5 = 74 px.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines +
                         2 * (edit->frameWidth() + static_cast<int>(edit->document()->documentMargin())));
}

}  // namespace

ReportDetailsDialog::ReportDetailsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Report details"));
    auto* form = new QFormLayout;
    // details_ shares its index with REPORT_DETAIL_FIELDS. The comment's slot stays null, which is
    // how accept knows to read comment_ there.
    for (std::size_t i = 0; i < REPORT_DETAIL_FIELDS.size(); ++i) {
        const ReportDetailField& field = REPORT_DETAIL_FIELDS[i];
        QWidget* edit = nullptr;
        if (field.key == LONG_DETAIL) {
            comment_ = new QPlainTextEdit(this);
            set_lines(comment_, COMMENT_LINES);
            edit = comment_;
        } else {
            details_[i] = new QLineEdit(this);
            details_[i]->setMaxLength(std::numeric_limits<int>::max());  // not the 32767 characters of Qt's
            edit = details_[i];
        }
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * FIELD_CHARS);
        edit->setObjectName(QStringLiteral("detail_") + q(field.key));
        form->addRow(q(field.label) + ':', edit);
    }
    rules_ = new QPlainTextEdit(this);
    rules_->setObjectName(QStringLiteral("rules_edit"));
    rules_->setPlaceholderText(QStringLiteral("one per line, such as\nmean>=0.50\nmin>=0.45"));
    set_lines(rules_, RULE_LINES);
    form->addRow(QStringLiteral("Rules:"), rules_);
    judge_incomplete_ =
        new QCheckBox(QStringLiteral("Judge test points with an empty field as analysed"), this);
    judge_incomplete_->setObjectName(QStringLiteral("judge_incomplete"));
    form->addRow(QString(), judge_incomplete_);

    rules_error_ = new QLabel(this);
    rules_error_->setObjectName(QStringLiteral("rules_error"));
    rules_error_->setWordWrap(true);
    rules_error_->setTextFormat(Qt::PlainText);  // it quotes the rule as typed
    // A hidden widget takes no room in the layout; accept shows it when a rule does not parse.
    rules_error_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Continue..."));
    // accept is virtual, so this pointer to QDialog's member still runs the override below, which
    // parses the rules before anything closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(rules_error_);
    box->addWidget(buttons);
}

void ReportDetailsDialog::accept() {
    // Filled as a local and stored only when every rule has parsed, so a failed attempt leaves
    // request_ untouched.
    PdfReportRequest request;
    for (std::size_t i = 0; i < details_.size(); ++i)
        request.details.values[i] =
            (details_[i] ? details_[i]->text() : comment_->toPlainText()).trimmed().toStdString();
    const QStringList lines = rules_->toPlainText().split('\n');
    for (const QString& line : lines) {
        // Blank lines are no rules: "mean>=0.50", an empty line and "min>=0.45" give two rules, in
        // that order.
        if (line.trimmed().isEmpty()) continue;
        try {
            request.rules.push_back(parse_acceptance_rule(line.trimmed().toStdString()));
        } catch (const AcceptanceRuleError& e) {
            // Stops at the first rule that fails, so one message shows at a time. Returning
            // without QDialog::accept keeps the dialog open with all that was typed.
            rules_error_->setText(QString::fromStdString(e.what()));
            rules_error_->show();
            rules_->setFocus();
            return;
        }
    }
    request.judge_incomplete = judge_incomplete_->isChecked();
    // Stored before QDialog::accept, which closes the dialog and emits its signals, so that
    // whoever reacts to them finds request() filled.
    request_ = std::move(request);
    QDialog::accept();
}

}  // namespace korax
