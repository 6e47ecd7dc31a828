// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window with its application object, fake dialogs and an end-process
// hook that records instead of exiting.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include "fake_dialogs.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"

namespace korax::test {

// A path as the window shows it: Windows' backslashes there, as given elsewhere.
inline QString as_shown(QString path) {
#ifdef _WIN32
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
#endif
    return path;
}
inline QStringList as_shown(QStringList paths) {
    for (QString& path : paths) path = as_shown(path);
    return paths;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { make_app(); }

    // Replaces the window and application object by new ones in the start state.
    void make_app() {
        window = new MainWindow;
        app = std::make_unique<VOVIzurororApp>(window, dialogs);
        app->end_process = [this](int status) { end_statuses.push_back(status); };
        window->on_close_request = [this] { return app->on_close(); };
    }

    // A widget of the window by its object name.
    template <typename Widget>
    Widget* find(const QString& name) const {
        auto* widget = app->root->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    void show() {
        app->root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->root));
    }

    // Buttons stretched by their layout take clicks only near the indicator.
    static void click_left_edge(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // The noise entry of band `band` (0 for 125 Hz).
    QLineEdit* noise_entry(std::size_t band) const {
        return find<QLineEdit>(QStringLiteral("noise_entry_%1").arg(band));
    }
    std::array<QLineEdit*, BAND_COUNT> noise_entries() const {
        std::array<QLineEdit*, BAND_COUNT> entries{};
        for (std::size_t k = 0; k < BAND_COUNT; ++k) entries[k] = noise_entry(k);
        return entries;
    }

    QStringList entry_texts() const {
        QStringList texts;
        for (const QLineEdit* entry : noise_entries()) texts << entry->text();
        return texts;
    }

    FakeDialogs dialogs;
    std::vector<int> end_statuses;
    MainWindow* window = nullptr;  // owned by app
    std::unique_ptr<VOVIzurororApp> app;
};

}  // namespace korax::test
