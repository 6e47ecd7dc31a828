// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modal dialogs of the main window behind one interface, so that widget
// tests can answer them without blocking.

#include <QString>
#include <QStringList>
#include <optional>

#include "ui/report_details_dialog.h"

class QWidget;

namespace korax {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Multiple selection; an empty list when the user cancels.
    virtual QStringList open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                        const QString& filter) = 0;
    // One file to write, starting at `proposed` (folder and file name); `suffix`
    // is added to a name typed without one. An empty string when the user cancels.
    virtual QString save_file_name(QWidget* parent, const QString& title, const QString& proposed,
                                   const QString& filter, const QString& suffix) = 0;
    // The PDF report's details and rules (ReportDetailsDialog); none when the
    // user cancels.
    virtual std::optional<PdfReportRequest> pdf_report_request(QWidget* parent) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
};

class QtDialogs final : public Dialogs {
public:
    QStringList open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& title, const QString& proposed,
                           const QString& filter, const QString& suffix) override;
    std::optional<PdfReportRequest> pdf_report_request(QWidget* parent) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace korax
