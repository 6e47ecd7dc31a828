// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialogs that answer at once: the file dialog from a queue of answers, the
// message boxes by recording "title: text".

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/dialogs.h"

namespace korax::test {

class FakeDialogs final : public Dialogs {
public:
    struct OpenCall {
        QWidget* parent;
        QString title, directory, filter;
    };
    std::vector<OpenCall> open_calls;
    std::deque<QStringList> answers;  // one per dialog; an empty list is a cancel
    std::vector<QString> informations, warnings;
    struct SaveCall {
        QWidget* parent;
        QString title, proposed, filter, suffix;
    };
    std::vector<SaveCall> save_calls;
    std::deque<QString> save_answers;  // one per save dialog; an empty string is a cancel
    // One per report dialog; none (or an empty queue) is a cancel.
    std::deque<std::optional<PdfReportRequest>> report_answers;
    int report_calls = 0;
    // Runs while a save dialog is open, as events do while a real one waits for the user.
    std::function<void()> while_saving;

    QStringList open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter) override {
        open_calls.push_back({parent, title, directory, filter});
        if (answers.empty()) return {};
        QStringList answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString save_file_name(QWidget* parent, const QString& title, const QString& proposed,
                           const QString& filter, const QString& suffix) override {
        save_calls.push_back({parent, title, proposed, filter, suffix});
        if (while_saving) std::exchange(while_saving, nullptr)();
        if (save_answers.empty()) return {};
        QString answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }
    std::optional<PdfReportRequest> pdf_report_request(QWidget*) override {
        ++report_calls;
        if (report_answers.empty()) return std::nullopt;
        std::optional<PdfReportRequest> answer = std::move(report_answers.front());
        report_answers.pop_front();
        return answer;
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        informations.push_back(title + ": " + text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        warnings.push_back(title + ": " + text);
    }
};

}  // namespace korax::test
