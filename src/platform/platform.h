#pragma once
// The few calls that differ between POSIX and Windows, behind one interface:
// platform_posix.cpp and platform_windows.cpp implement it. Everything else uses
// the standard library and stays the same on both.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace korax::platform {

// Paths travel as UTF-8 text on every platform; Windows needs them as wide strings.
inline std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A file descriptor open for writing, closed when the handle goes.
class WriteHandle {
public:
    WriteHandle() = default;
    explicit WriteHandle(int fd) : fd_(fd) {}
    WriteHandle(WriteHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    WriteHandle& operator=(WriteHandle&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;
    ~WriteHandle() { close(); }

    bool is_open() const noexcept { return fd_ >= 0; }

    // Every byte or an error; interrupted and partial writes are continued.
    std::error_code write_all(std::string_view bytes) noexcept;
    // Waits until the bytes are on the storage device (fsync; _commit on Windows).
    std::error_code sync() noexcept;
    // Closing can report a late write error (NFS, quotas), so it is checked too.
    std::error_code close() noexcept;

private:
    int fd_ = -1;
};

// Creates `path` for writing; fails with file_exists when anything is there
// already, a link included. New files get the usual permissions (umask applies).
WriteHandle create_new_file(const std::filesystem::path& path, std::error_code& error) noexcept;

// Opens an existing file for writing without creating or truncating it: for
// character devices and pipes, which cannot be replaced by a rename.
WriteHandle open_for_writing(const std::filesystem::path& path, std::error_code& error) noexcept;

// Whether this process may write to the existing file at `path` (its mode bits,
// read-only attribute or ACL); a replaced file would otherwise bypass them.
bool may_write(const std::filesystem::path& path) noexcept;

// Makes a rename in `folder` durable. Best effort: the data itself are already
// synced, and Windows has no such call.
void sync_folder(const std::filesystem::path& folder) noexcept;

// Standard output as bytes: Windows would turn every "\n" into "\r\n".
void set_binary_standard_output() noexcept;

}  // namespace korax::platform
