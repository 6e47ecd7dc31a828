// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results area: the report in an editable text area of the fixed-width
// font, and under it a note, shown only when the report used noise levels that
// its entries no longer show (an entry that held no number).

#include <vector>

#include <QString>
#include <QWidget>

#include "report/summary_report.h"

class QLabel;
class QTextEdit;

namespace korax {

class ResultsView final : public QWidget {
    Q_OBJECT

public:
    explicit ResultsView(QWidget* parent);

    // Replaces the whole text by `lines`, headings underlined, and shows `note`
    // under it, or no note when it is empty.
    void show_report(const std::vector<ReportLine>& lines, const QString& note);

private:
    QTextEdit* result_box_;
    QLabel* report_note_;
};

}  // namespace korax
