// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window whose runs read real files from a scratch folder, with helpers that
// press its buttons and wait for the run to end.

#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "report/histogram_data.h"
#include "test_files.h"

namespace korax::test {

class RunInWindow : public AppTest {
protected:
    ScratchDir dir{"korax-ui-run"};

    QString write_test_points(const std::string& name, std::size_t n, std::size_t extra_rows = 0) {
        std::ofstream out(dir / name, std::ios::binary);
        for (std::size_t i = 0; i < 7 * n + extra_rows; ++i)
            out << i << ',' << 0.4 + 0.05 * (i % 7) + 0.001 * (i / 7 % 50) << ',' << 60 + (i * 7) % 23
                << '\n';
        return QString::fromStdString((dir / name).string());
    }

    void choose(const QStringList& files) {
        dialogs.answers.push_back(files);
        app->select_files();
    }

    void press_and_wait() {
        QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
    }

    // A finished run over `file`: what a later run that ends without a report must leave.
    struct Shown {
        QString report;
        HistogramSet stored_all, stored_best90;
    };
    Shown finished_run(const QString& file) {
        choose({file});
        press_and_wait();
        return {find<QTextEdit>("result_box")->toPlainText(), app->histograms_all, app->histograms_best90};
    }

    // Each line of the results area with whether all of its text is underlined.
    std::vector<std::pair<std::string, bool>> shown_lines() const {
        std::vector<std::pair<std::string, bool>> lines;
        for (QTextBlock b = find<QTextEdit>("result_box")->document()->begin(); b.isValid(); b = b.next()) {
            bool underlined = !b.text().isEmpty();
            for (auto it = b.begin(); !it.atEnd(); ++it)
                underlined = underlined && it.fragment().charFormat().fontUnderline();
            lines.emplace_back(b.text().toStdString(), underlined);
        }
        return lines;
    }
};

}  // namespace korax::test
