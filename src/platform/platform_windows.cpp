#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/platform.h"

namespace korax::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

WriteHandle open_with(const std::filesystem::path& path, int flags, std::error_code& error) {
    const int fd = ::_wopen(path.c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    error = fd < 0 ? last_error() : std::error_code();
    return WriteHandle(fd);
}

}  // namespace

std::error_code WriteHandle::write_all(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const unsigned chunk = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
        const int written = ::_write(fd_, bytes.data(), chunk);
        if (written < 0) return last_error();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code WriteHandle::sync() noexcept { return ::_commit(fd_) == 0 ? std::error_code() : last_error(); }

std::error_code WriteHandle::close() noexcept {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    return ::_close(fd) == 0 ? std::error_code() : last_error();
}

WriteHandle create_new_file(const std::filesystem::path& path, std::error_code& error) noexcept {
    return open_with(path, _O_CREAT | _O_EXCL, error);
}

WriteHandle open_for_writing(const std::filesystem::path& path, std::error_code& error) noexcept {
    return open_with(path, 0, error);
}

bool may_write(const std::filesystem::path& path) noexcept { return ::_waccess(path.c_str(), 2) == 0; }

void sync_folder(const std::filesystem::path&) noexcept {}

void set_binary_standard_output() noexcept { ::_setmode(::_fileno(stdout), _O_BINARY); }

}  // namespace korax::platform
