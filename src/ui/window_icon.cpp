#include "ui/window_icon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

namespace korax {

namespace {

// Far above any real icon; whatever lies in the temporary directory is not
// read into memory beyond this.
constexpr std::size_t MAX_ICON_BYTES = 16u << 20;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded (a late write error).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// `extra_flags` is O_NOFOLLOW where a symbolic link must not be followed.
// O_NONBLOCK keeps a FIFO swapped in after a check from blocking the open;
// fstat on the descriptor then refuses it.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, int extra_flags) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extra_flags));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > MAX_ICON_BYTES) return std::nullopt;
    }
    return bytes;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

IconBytes from_resource(const std::filesystem::path& resource) {
    if (auto bytes = read_regular_file(resource, 0)) return {IconOrigin::resource, std::move(*bytes)};
    return {};
}

// Something is at `target`: only a regular file is used. O_NOFOLLOW refuses a
// link and fstat anything else; the resource is then used directly.
IconBytes existing_target(const std::filesystem::path& target, const std::filesystem::path& resource) {
    if (auto bytes = read_regular_file(target, O_NOFOLLOW)) return {IconOrigin::existing, std::move(*bytes)};
    return from_resource(resource);
}

}  // namespace

IconBytes packaged_icon_bytes(const std::filesystem::path& temp_dir,
                              const std::filesystem::path& resource_dir) {
    const std::filesystem::path target = temp_dir / ICON_FILE_NAME;
    const std::filesystem::path resource = resource_dir / ICON_FILE_NAME;

    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) return existing_target(target, resource);
    if (errno != ENOENT) return from_resource(resource);

    std::optional<std::string> source = read_regular_file(resource, 0);
    if (!source) return {};

    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        // Created by someone else since the lstat: judged like any file found there.
        if (errno == EEXIST) return existing_target(target, resource);
        return {IconOrigin::resource, std::move(*source)};
    }
    const bool written = write_all(out.get(), *source);
    if (!out.close() || !written) {
        // A partial copy would be "found" and used by every later start.
        ::unlink(target.c_str());
        return {IconOrigin::resource, std::move(*source)};
    }
    return {IconOrigin::copied, std::move(*source)};
}

IconBytes local_icon_bytes(const std::filesystem::path& dir) {
    if (auto bytes = read_regular_file(dir / ICON_FILE_NAME, 0))
        return {IconOrigin::local, std::move(*bytes)};
    return {};
}

QIcon icon_from_bytes(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setDecideFormatFromContent(true);
    QIcon icon;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void set_window_icon(QWidget* window) {
#ifdef KORAX_PACKAGED
    const std::filesystem::path temp_dir = QFile::encodeName(QDir::tempPath()).toStdString();
    const std::filesystem::path resource_dir =
        std::filesystem::path(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()) /
        ".." / "share" / "korax";
    const IconBytes file = packaged_icon_bytes(temp_dir, resource_dir);
#else
    const IconBytes file = local_icon_bytes(".");
#endif
    if (file.origin == IconOrigin::none) return;
    const QIcon icon = icon_from_bytes(file.bytes);
    if (!icon.availableSizes().isEmpty()) window->setWindowIcon(icon);
}

}  // namespace korax
