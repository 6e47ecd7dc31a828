// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef _WIN32
// POSIX-only attacks and faults: a FIFO, a file size limit, permission bits.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "app_fixture.h"
#include "test_files.h"
#include "ui/window_icon.h"

namespace korax::test {
namespace {

namespace fs = std::filesystem;

// Checks where the window icon's bytes come from and that getting them does no harm to other
// files. packaged_icon_bytes() uses a regular file already in the temp directory, else copies the
// resource there, and falls back to the resource's own bytes when the target cannot be used; the
// origin it returns tells which way was taken. The packaged tests work on a scratch tree with
// their own copy of the resource, so they can delete or block files freely. The last fixture
// changes the working directory of the whole process and puts it back afterwards.
const fs::path RESOURCE = fs::path(KORAX_RESOURCE_DIR) / ICON_FILE_NAME;

// A valid ICO that differs from ours: one 20 x 20 image.
std::string other_icon() {
    // 20 x 20 is not among the sizes of our icon, so the sizes alone tell which of the two was
    // loaded.
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    // The conversion goes by length, so the zero bytes in the icon data are kept.
    return data.toStdString();
}

// Sorted by width so that the comparisons do not depend on the order in which the sizes are
// listed. Bytes that are no icon give an empty list.
QList<QSize> sizes_of(const std::string& bytes) {
    QList<QSize> sizes = icon_from_bytes(bytes).availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    return sizes;
}

class PackagedIcon : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so nothing is created under
        // an invalid path.
        ASSERT_TRUE(scratch.isValid());
        fs::create_directory(temp);
        fs::create_directory(resources);
        // The tests get a copy because some of them remove the resource; the file at RESOURCE is
        // only read.
        fs::copy_file(RESOURCE, resources / ICON_FILE_NAME);
        resource_bytes = read_file(RESOURCE);
    }

    // The order of these members matters: root is built from scratch, temp and resources from
    // root, and target from temp, and C++ initialises members in the order they are declared. The
    // directory is deleted along with scratch.
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    const fs::path temp = root / "tmp";
    const fs::path resources = root / "share";
    const fs::path target = temp / ICON_FILE_NAME;
    std::string resource_bytes;
};

TEST(IconFile, OurIconHoldsEverySize) {
    const std::string bytes = read_file(RESOURCE);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(sizes_of(bytes), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {256, 256}}));
    // Unreadable or empty bytes must give an icon without sizes, not an error.
    EXPECT_TRUE(icon_from_bytes("not an icon").availableSizes().isEmpty());
    EXPECT_TRUE(icon_from_bytes("").availableSizes().isEmpty());
}

TEST_F(PackagedIcon, MissingTargetIsCopiedByteForByte) {
    const IconBytes icon = packaged_icon_bytes(temp, resources);
    EXPECT_EQ(icon.origin, IconOrigin::copied);
    EXPECT_EQ(icon.bytes, resource_bytes);
    // symlink_status() looks at the entry itself, so a link to a regular file would not pass as
    // one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(read_file(target), resource_bytes);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask covers execution by anyone and writing by group and others. 0644 & 0133 is 0, while
    // a group-writable 0664 would leave 0020.
    EXPECT_EQ(info.st_mode & 0133, 0u);  // 0644 less the umask: never writable by others
#endif

    // The next start finds the copy and uses it.
    EXPECT_EQ(packaged_icon_bytes(temp, resources).origin, IconOrigin::existing);
}

TEST_F(PackagedIcon, ExistingRegularFileIsUsedAsFoundAndNotReplaced) {
    const std::string found = other_icon();
    write_file(target, found);
    const IconBytes icon = packaged_icon_bytes(temp, resources);
    EXPECT_EQ(icon.origin, IconOrigin::existing);
    EXPECT_EQ(icon.bytes, found);
    EXPECT_EQ(sizes_of(icon.bytes), QList<QSize>{QSize(20, 20)});
    EXPECT_EQ(read_file(target), found);

    // The contents are not examined: a regular file is returned as found even if it holds no
    // image, and it is not replaced by the resource.
    write_file(target, "whatever it holds");
    EXPECT_EQ(packaged_icon_bytes(temp, resources).bytes, "whatever it holds");
    EXPECT_EQ(read_file(target), "whatever it holds");
}

// One kind of obstacle at the target path. make builds it, with the scratch root as second
// argument for files it needs beside the target; link marks the kinds that need symbolic links, so
// they can be passed over where links cannot be made.
struct UnusableTarget {
    const char* name;
    std::function<void(const fs::path& target, const fs::path& scratch)> make;
    bool link = true;
};

// Some systems (Windows without the right, wine) cannot make links.
bool links_work(const fs::path& dir) {
    // With an error code the call reports failure instead of throwing. The link's target need not
    // exist, and remove() takes away the link itself; with no link there it does nothing.
    std::error_code error;
    fs::create_symlink(dir / "probe target", dir / "probe link", error);
    fs::remove(dir / "probe link");
    return !error;
}

TEST_F(PackagedIcon, UnusableTargetIsNeitherFollowedNorWrittenAndTheResourceIsUsed) {
    const std::vector<UnusableTarget> cases = {
        {"link to a file",
         [](const fs::path& t, const fs::path& s) {
             write_file(s / "victim", "victim");
             fs::create_symlink(s / "victim", t);
         }},
        {"link to a valid icon",
         [](const fs::path& t, const fs::path& s) {
             write_file(s / "victim", other_icon());
             fs::create_symlink(s / "victim", t);
         }},
        {"dangling link", [](const fs::path& t, const fs::path& s) { fs::create_symlink(s / "victim", t); }},
        {"directory", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }, false},
#ifndef _WIN32
        {"fifo", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0644), 0); }, false},
#endif
    };
    const bool links = links_work(root);
    for (const UnusableTarget& c : cases) {
        if (c.link && !links) continue;
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, which may be a directory. A link is removed without
        // following it, so the victim needs its own removal; the dangling link is dangling only
        // while no victim exists.
        fs::remove_all(target);
        fs::remove(root / "victim");
        c.make(target, root);
        // The state before the call, taken without following the link. For the dangling link the
        // victim does not exist, and it must still be missing afterwards: writing through the link
        // would create it.
        const fs::file_type type_before = fs::symlink_status(target).type();
        const bool victim_existed = fs::exists(root / "victim");
        const std::string victim_content = victim_existed ? read_file(root / "victim") : "";

        // For the FIFO, returning at all is part of the test: a plain blocking open for reading
        // would wait for a writer that never comes.
        const IconBytes icon = packaged_icon_bytes(temp, resources);

        EXPECT_EQ(icon.origin, IconOrigin::resource);
        EXPECT_EQ(icon.bytes, resource_bytes);
        // The obstacle must still be what it was: neither removed nor replaced by a copy of the
        // icon.
        EXPECT_EQ(fs::symlink_status(target).type(), type_before);
        EXPECT_EQ(fs::exists(root / "victim"), victim_existed);
        if (victim_existed) {
            EXPECT_EQ(read_file(root / "victim"), victim_content);
        }
    }
    // Comes last so that the directory and FIFO cases are tried before the test is marked as
    // skipped.
    if (!links) GTEST_SKIP() << "no symbolic links here: only the other targets were tried";
}

TEST_F(PackagedIcon, MissingResourceGivesNoIconAndCreatesNothing) {
    fs::remove(resources / ICON_FILE_NAME);
    const IconBytes icon = packaged_icon_bytes(temp, resources);
    EXPECT_EQ(icon.origin, IconOrigin::none);
    // Asks about the entry itself; a dangling link left at the target would count as existing
    // here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));

    if (!links_work(root)) GTEST_SKIP() << "no symbolic links here: the dangling link was not tried";
    // Neither source is usable now: no resource, and a link in the target's place. The result is
    // no icon, and the link's missing target must not come into being.
    fs::create_symlink(root / "victim", target);
    EXPECT_EQ(packaged_icon_bytes(temp, resources).origin, IconOrigin::none);
    EXPECT_FALSE(fs::exists(root / "victim"));
}

TEST_F(PackagedIcon, UnwritableOrMissingTempDirectoryFallsBackToTheResource) {
    // The directory does not exist, so no copy can be made; the bytes are the same as after a
    // copy, and only the origin shows the difference.
    const IconBytes icon = packaged_icon_bytes(root / "no such dir", resources);
    EXPECT_EQ(icon.origin, IconOrigin::resource);
    EXPECT_EQ(icon.bytes, resource_bytes);
}

TEST_F(PackagedIcon, PartialCopyAfterAWriteErrorIsRemoved) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file size limit";
#else
    // A file size limit below the icon's size makes the copy fail half way.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // an error that the code under test can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{}, saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Starts from the saved values so that just the soft limit changes. The hard limit stays,
    // which lets an ordinary user raise the soft one again afterwards.
    limit = saved;
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const IconBytes icon = packaged_icon_bytes(temp, resources);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    // The limit holds for the whole process, so it is lifted before any result is checked or
    // reported.
    EXPECT_EQ(icon.origin, IconOrigin::resource);
    EXPECT_EQ(icon.bytes, resource_bytes);
    // A truncated file left here would be taken as an existing icon by the next start.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
#endif
}

#ifdef _WIN32
// korax.exe and this test binary carry packaging/windows/korax.rc.in: the icon
// the packaged window copies comes from there, not from a file beside the exe.
TEST_F(PackagedIcon, TheExecutablesOwnResourceIsTheIconFileAndIsCopied) {
    const std::optional<std::string> embedded = embedded_icon_bytes();
    ASSERT_TRUE(embedded.has_value());
    EXPECT_EQ(*embedded, resource_bytes);

    // With the file gone, the icon can come from nowhere but the executable. The calls below pass
    // a function as the source in place of a directory.
    fs::remove(resources / ICON_FILE_NAME);
    const IconBytes icon = packaged_icon_bytes(temp, embedded_icon_bytes);
    EXPECT_EQ(icon.origin, IconOrigin::copied);
    EXPECT_EQ(read_file(target), resource_bytes);
    EXPECT_EQ(packaged_icon_bytes(temp, embedded_icon_bytes).origin, IconOrigin::existing);
}
#endif

class WorkingDirectoryIcon : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    }
    // Runs before the members are destroyed, so the process has left the scratch directory by the
    // time it is deleted; Windows does not remove a directory that is in use as the working
    // directory.
    void TearDown() override { QDir::setCurrent(previous); }

    QTemporaryDir scratch;
    QString previous;
};

TEST_F(WorkingDirectoryIcon, WindowTakesTheIconFromTheWorkingDirectory) {
    QWidget window;
    // The directory is still empty, so the window must stay without an icon.
    set_window_icon(&window);
    EXPECT_TRUE(window.windowIcon().availableSizes().isEmpty());

    fs::copy_file(RESOURCE, fs::path(scratch.path().toStdString()) / ICON_FILE_NAME);
    const IconBytes icon = local_icon_bytes(".");
    EXPECT_EQ(icon.origin, IconOrigin::local);
    EXPECT_EQ(icon.bytes, read_file(RESOURCE));
    QWidget with_icon;
    set_window_icon(&with_icon);
    // The six sizes that OurIconHoldsEverySize lists, so the whole set reaches the window and not
    // a single image.
    EXPECT_EQ(with_icon.windowIcon().availableSizes().size(), 6);
}

TEST_F(WorkingDirectoryIcon, MainWindowStartsWithoutAnIconWhenNoneIsThere) {
    FakeDialogs dialogs;
    // dialogs is declared first and so outlives the app that refers to it. The working directory
    // is an empty scratch directory, so there is no icon to find.
    VOVIzurororApp app(new MainWindow, dialogs);
    EXPECT_TRUE(app.root->windowIcon().availableSizes().isEmpty());
}

}  // namespace
}  // namespace korax::test
