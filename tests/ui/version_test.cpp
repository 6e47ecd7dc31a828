// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "platform/platform.h"
#include "test_files.h"

namespace korax::test {
namespace {

// `korax --version` answers without a window: with a platform plugin that
// does not exist, any attempt at one would abort the program.
TEST(Program, VersionPrintsOneLineWithoutAWindow) {
    ScratchDir dir("korax-version");
    const QByteArray previous = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "no-such-platform");
    const int status = platform::run_process(KORAX_PATH, {"--version"}, dir / "out", dir / "err");
    qputenv("QT_QPA_PLATFORM", previous);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir / "out"), "korax 1.08\n");
    EXPECT_EQ(read_file(dir / "err"), "");
}

}  // namespace
}  // namespace korax::test
