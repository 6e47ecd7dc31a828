#pragma once
// A main window with its application object, fake dialogs and an end-process
// hook that records instead of exiting.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"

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

    QStringList open_file_names(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter) override {
        open_calls.push_back({parent, title, directory, filter});
        if (answers.empty()) return {};
        QStringList answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        informations.push_back(title + ": " + text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        warnings.push_back(title + ": " + text);
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { make_app(); }

    // Replaces the window and application object by new ones in the start state.
    void make_app() {
        window = new MainWindow;
        app = std::make_unique<VOVIzurororApp>(window, dialogs);
        app->end_process = [this](int status) { end_statuses.push_back(status); };
        window->on_close_request = [this] { app->on_close(); };
    }

    template <typename Widget>
    Widget* find(const char* name) {
        auto* widget = app->root->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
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

    QStringList entry_texts() const {
        QStringList texts;
        for (const QLineEdit* entry : app->noise_vars) texts << entry->text();
        return texts;
    }

    FakeDialogs dialogs;
    std::vector<int> end_statuses;
    MainWindow* window = nullptr;  // owned by app
    std::unique_ptr<VOVIzurororApp> app;
};

}  // namespace korax::test
