// SPDX-License-Identifier: GPL-3.0-or-later
// The widget tests need a QApplication before any test runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

// Read by LeakSanitizer, where the build has it. The exports' thread lives until
// the process ends, and with it the fonts it has drawn with; fontconfig keeps a
// font pattern's elements at an offset from the pattern, not by a pointer, so
// LeakSanitizer counts them as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The offscreen platform's screen: KORAX_TEST_SCREEN ("1366x768"), by default
// one on which the main window fits at its own size and place. Given as an
// argument, so that the death tests' children, which start anew, make their own.
// Its description is a file that the platform reads while the application starts.
QByteArray describe_offscreen_screen(const std::filesystem::path& file) {
    const QString size = qEnvironmentVariable("KORAX_TEST_SCREEN", QStringLiteral("1920x1200"));
    const QStringList sides = size.split(QLatin1Char('x'));
    if (sides.size() != 2) {
        std::fprintf(stderr, "KORAX_TEST_SCREEN: not WIDTHxHEIGHT: %s\n", qPrintable(size));
        std::exit(2);
    }
    std::ofstream(file) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" << sides[0].toInt()
                        << R"(, "height": )" << sides[1].toInt() << "}]}\n";
    return "offscreen:configfile=" + QByteArray::fromStdString(file.string());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs this binary without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Relative: the platform's options are split at colons, a drive letter's too.
    const std::filesystem::path screen_file =
        "korax-ui-tests-screen-" + std::to_string(QCoreApplication::applicationPid()) + ".json";
    const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
    std::vector<char*> qt_argv(argv, argv + argc);
    QByteArray platform_option = "-platform";
    QByteArray platform;
    if (offscreen) {
        platform = describe_offscreen_screen(screen_file);
        qt_argv.push_back(platform_option.data());
        qt_argv.push_back(platform.data());
    }
    qt_argv.push_back(nullptr);
    int qt_argc = static_cast<int>(qt_argv.size()) - 1;
    int status = 0;
    {
        QApplication application(qt_argc, qt_argv.data());
        if (offscreen) std::filesystem::remove(screen_file);
        status = RUN_ALL_TESTS();
    }
    return status;
}
