// SPDX-License-Identifier: GPL-3.0-or-later
// The widget tests need a QApplication before any test runs.

#include <gtest/gtest.h>

#include <QApplication>

// Read by LeakSanitizer, where the build has it. The exports' thread lives until
// the process ends, and with it the fonts it has drawn with; fontconfig keeps a
// font pattern's elements at an offset from the pattern, not by a pointer, so
// LeakSanitizer counts them as lost.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs this binary without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
