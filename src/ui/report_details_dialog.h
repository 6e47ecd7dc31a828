// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small dialog before "Export report as PDF...": the report's details and
// the acceptance rules, one per line. It starts empty every time and keeps
// nothing; a rule that does not parse keeps it open with the reason shown.

#include <QDialog>
#include <array>
#include <vector>

#include "report/acceptance.h"
#include "report/report_details.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace korax {

// What the dialog asks for the PDF report.
struct PdfReportRequest {
    ReportDetails details;
    std::vector<AcceptanceRule> rules;  // in the order written
    bool judge_incomplete = false;      // test points with an empty field judged as analysed
};

class ReportDetailsDialog : public QDialog {
public:
    // Fields named "detail_<key>" (REPORT_DETAIL_FIELDS; the comment's a
    // QPlainTextEdit of several lines, the others QLineEdits), "rules_edit",
    // the check box "judge_incomplete" and the message "rules_error".
    explicit ReportDetailsDialog(QWidget* parent);

    // What was entered; the rules parsed. Valid once the dialog was accepted.
    const PdfReportRequest& request() const { return request_; }

    void accept() override;

private:
    std::array<QLineEdit*, REPORT_DETAIL_FIELDS.size()> details_{};  // none for the comment
    QPlainTextEdit* comment_ = nullptr;
    QPlainTextEdit* rules_ = nullptr;
    QCheckBox* judge_incomplete_ = nullptr;
    QLabel* rules_error_ = nullptr;
    PdfReportRequest request_;
};

}  // namespace korax
