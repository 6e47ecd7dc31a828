#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace korax::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

WriteHandle open_with(const std::filesystem::path& path, int flags, std::error_code& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    error = fd < 0 ? last_error() : std::error_code();
    return WriteHandle(fd);
}

}  // namespace

std::error_code WriteHandle::write_all(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code WriteHandle::sync() noexcept { return ::fsync(fd_) == 0 ? std::error_code() : last_error(); }

std::error_code WriteHandle::close() noexcept {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux; closing it again could hit another one.
    if (::close(fd) != 0 && errno != EINTR) return last_error();
    return {};
}

WriteHandle create_new_file(const std::filesystem::path& path, std::error_code& error) noexcept {
    return open_with(path, O_CREAT | O_EXCL, error);
}

WriteHandle open_for_writing(const std::filesystem::path& path, std::error_code& error) noexcept {
    return open_with(path, O_NOCTTY, error);
}

bool may_write(const std::filesystem::path& path) noexcept { return ::access(path.c_str(), W_OK) == 0; }

void sync_folder(const std::filesystem::path& folder) noexcept {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void set_binary_standard_output() noexcept {}

}  // namespace korax::platform
