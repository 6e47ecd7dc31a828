// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/platform.h"
#include "text/message_text.h"

namespace korax {

namespace fs = std::filesystem;

namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

[[noreturn]] void fail(const std::string& path_text, const std::error_code& error) {
    throw OutputFileError(path_text, error.message());
}

// The file that is actually replaced: the end of a chain of links, so the link stays a link.
fs::path resolved_target(const fs::path& given) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(given, error))) return given;
    const fs::path real = fs::canonical(given, error);
    return error ? given : real;  // a dangling link is replaced itself
}

// The longest file name the usual file systems take, in bytes (ext4, XFS, APFS);
// NTFS counts 255 UTF-16 units, which is never fewer.
constexpr std::size_t LONGEST_FILE_NAME = 255;

// A hidden name beside `target`; a leftover one (after a crash) is recognisable as ours.
// A long target name is shortened (at a character's start) so that the name fits.
fs::path temporary_name(const fs::path& target, std::mt19937_64& random) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string suffix(12, '0');
    std::uint64_t bits = random();
    for (char& c : suffix) {
        c = HEX[bits & 0xF];
        bits >>= 4;
    }
    const std::u8string ours = u8".korax-" + std::u8string(suffix.begin(), suffix.end()) + u8".tmp";
    std::u8string name = target.filename().u8string();
    const std::size_t room = LONGEST_FILE_NAME - 1 - ours.size();  // 1 for the leading dot
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return target.parent_path() / (u8"." + name + ours);
}

platform::WriteHandle create_temporary(const fs::path& target, fs::path& temporary, std::error_code& error) {
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        temporary = temporary_name(target, random);
        platform::WriteHandle file = platform::create_new_file(temporary, error);
        if (file.is_open() || error != std::errc::file_exists) return file;
    }
    return {};
}

void write_directly(const std::string& path_text, const fs::path& target, std::string_view bytes) {
    std::error_code error;
    platform::WriteHandle file = platform::open_for_writing(target, error);
    if (!error) error = file.write_all(bytes);
    if (const std::error_code close_error = file.close(); !error) error = close_error;
    if (error) fail(path_text, error);
}

}  // namespace

OutputFileError::OutputFileError(std::string path, std::string reason)
    : std::runtime_error("cannot write " + message_text(path) + " (" + reason + ")"),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

void write_file_replacing(const std::string& path_text, std::string_view bytes) {
    const fs::path target = resolved_target(platform::utf8_path(path_text));
    std::error_code error;
    const fs::file_status existing = fs::status(target, error);
    if (fs::is_character_file(existing) || fs::is_fifo(existing))
        return write_directly(path_text, target, bytes);
    if (fs::is_regular_file(existing) && !platform::may_write(target))
        fail(path_text, std::make_error_code(std::errc::permission_denied));

    fs::path temporary;
    platform::WriteHandle file = create_temporary(target, temporary, error);
    if (!file.is_open()) fail(path_text, error);
    const platform::RemovedOnSignal removed_on_signal(temporary);
    error = file.write_all(bytes);
    if (!error) error = file.sync();
    if (const std::error_code close_error = file.close(); !error) error = close_error;
    if (!error && fs::is_regular_file(existing)) {
        std::error_code ignored;  // a file system without permission bits keeps its defaults
        fs::permissions(temporary, existing.permissions(), ignored);
    }
    if (!error) fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        fail(path_text, error);
    }
    platform::sync_folder(target.parent_path());
}

void write_standard_output(std::string_view bytes) {
    platform::handle_ending_signals();  // a file-size limit behind a redirection is then an error
    platform::set_binary_standard_output();
    errno = 0;
    if (platform::write_standard_text(platform::StandardText::output, bytes)) return;
    const int code = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    fail("standard output", std::error_code(code, std::generic_category()));
}

bool is_same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(platform::utf8_path(a), platform::utf8_path(b), error) && !error;
}

bool names_same_file(const std::string& a, const std::string& b) {
    if (is_same_file(a, b)) return true;
    std::error_code error_a, error_b;
    const fs::path full_a = fs::weakly_canonical(fs::absolute(platform::utf8_path(a)), error_a);
    const fs::path full_b = fs::weakly_canonical(fs::absolute(platform::utf8_path(b)), error_b);
    return !error_a && !error_b && full_a == full_b;
}

bool is_standard_stream(StandardStream stream, const std::string& path) {
    // The names POSIX systems give the open streams; elsewhere they name nothing.
    const fs::path stream_path = stream == StandardStream::input ? "/dev/stdin" : "/dev/stdout";
    std::error_code error;
    if (!fs::is_regular_file(fs::status(stream_path, error))) return false;
    return fs::equivalent(stream_path, platform::utf8_path(path), error) && !error;
}

}  // namespace korax
