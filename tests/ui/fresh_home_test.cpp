// SPDX-License-Identifier: GPL-3.0-or-later
// The window writes nothing into the user's folders: choosing files through
// Qt's own file dialog, a run and an export leave a fresh HOME and
// XDG_CONFIG_HOME as they were. Its own binary, because Qt reads where the
// user's settings go once per process, before the first dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_files.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/vovizuroror_app.h"

namespace korax::test {
namespace {

namespace fs = std::filesystem;

fs::path home, config_home;  // set by main before the application starts

std::vector<std::string> everything_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(e.path(), folder).string());
    return found;
}

// Answers the next file dialog with `file`, as a user who types its path and presses Return.
void answer_file_dialog(const QString& file) {
    QTimer::singleShot(0, [file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no file dialog open";
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

TEST(FreshHome, ChoosingFilesRunningAndExportingWriteNothingThere) {
#ifdef _WIN32
    GTEST_SKIP()
        << "POSIX only: HOME and XDG_CONFIG_HOME, and Qt's own file dialog (Windows shows its native one)";
#endif
    ScratchDir dir("korax-ui-fresh-home");
    const QString measured = QString::fromStdString(std::string(KORAX_TEST_DATA_DIR) + "/export/room_a.csv");
    const std::string exported = (dir / "points.csv").string();
    {
        QtDialogs dialogs;
        VOVIzurororApp app(new MainWindow, dialogs);
        app.end_process = [](int) {};
        app.root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.root));

        answer_file_dialog(measured);
        app.select_files();
        ASSERT_EQ(app.selected_files, QStringList{measured});

        QTest::mouseClick(app.root->findChild<QPushButton*>("analyze_btn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.run_active; }, 60000));
        ASSERT_TRUE(app.report_written);

        answer_file_dialog(QString::fromStdString(exported));
        app.save_as("csv");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.export_active; }, 60000));
        EXPECT_TRUE(fs::exists(exported));

        answer_file_dialog(measured);  // a second time, as the history would grow
        app.select_files();
        EXPECT_TRUE(app.on_close());
    }
    EXPECT_EQ(everything_in(home), std::vector<std::string>{});
    EXPECT_EQ(everything_in(config_home), std::vector<std::string>{});

    // Without the window's care, a file dialog that goes writes its history there.
    { QFileDialog dialog; }
    EXPECT_EQ(everything_in(config_home), std::vector<std::string>{"QtProject.conf"});
}

}  // namespace
}  // namespace korax::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("korax-fresh-home-" + std::to_string(::getpid()));
    korax::test::home = base / "home";
    korax::test::config_home = base / "config";
    fs::create_directories(korax::test::home);
    fs::create_directories(korax::test::config_home);
    qputenv("HOME", QByteArray::fromStdString(korax::test::home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(korax::test::config_home.string()));
    // Test discovery runs this binary without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication application(argc, argv);
        status = RUN_ALL_TESTS();
    }
    fs::remove_all(base);
    return status;
}
