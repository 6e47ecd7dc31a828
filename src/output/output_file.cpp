// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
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

[[noreturn]] void fail(const std::string& path_text, std::errc error) {
    fail(path_text, std::make_error_code(error));
}

[[noreturn]] void fail(const std::string& path_text, std::string reason) {
    throw OutputFileError(path_text, std::move(reason));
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

std::error_code put_on_standard_output(std::string_view bytes) {
    platform::handle_ending_signals();  // a file-size limit behind a redirection is then an error
    platform::set_binary_standard_output();
    errno = 0;
    if (platform::write_standard_text(platform::StandardText::output, bytes)) return {};
    const int code = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    return {code, std::generic_category()};
}

void write_in_place(const std::string& path_text, const fs::path& path, std::string_view bytes) {
    std::error_code error;
    platform::WriteHandle file = platform::open_for_writing(path, error);
    if (!error) error = file.write_all(bytes);
    if (const std::error_code close_error = file.close(); !error) error = close_error;
    if (error) fail(path_text, error);
}

bool ends_in_separator(const std::string& path_text) {
    return path_text.ends_with('/') || path_text.ends_with(static_cast<char>(fs::path::preferred_separator));
}

// How an output reaches what its name leads to.
struct Destination {
    enum Way { replace, in_place, standard_output } way = replace;
    fs::path target;           // for `replace`: the file renamed over, at the end of any links
    fs::file_status existing;  // what is there now
};

Destination destination_of(const std::string& path_text) {
    const fs::path given = platform::utf8_path(path_text);
    std::error_code error;
    Destination destination{.target = given, .existing = fs::symlink_status(given, error)};
    if (fs::is_symlink(destination.existing)) {
        // The system follows the link, also one of /proc/self/fd naming a pipe or a socket.
        destination.existing = fs::status(given, error);
        if (error == std::errc::no_such_file_or_directory) {
            std::error_code ignored;
            fail(path_text,
                 "a dangling symbolic link to " + platform::utf8_text(fs::read_symlink(given, ignored)));
        }
        if (error) fail(path_text, error);
        if (fs::is_regular_file(destination.existing)) {
            destination.target = fs::canonical(given, error);  // so that the link stays a link
            if (error) fail(path_text, error);
        }
    }
    if (fs::is_directory(destination.existing)) fail(path_text, std::errc::is_a_directory);
    if (ends_in_separator(path_text))
        fail(path_text,
             error == std::errc::not_a_directory ? std::errc::not_a_directory : std::errc::is_a_directory);
    switch (destination.existing.type()) {
    case fs::file_type::character:
    case fs::file_type::fifo:
        destination.way = Destination::in_place;
        break;
    case fs::file_type::socket:
        // A socket cannot be opened by its name; standard output is open on it already.
        if (!platform::is_standard_output(given)) fail(path_text, "a socket, not a file");
        destination.way = Destination::standard_output;
        break;
    case fs::file_type::block:
        fail(path_text, "a block device, which is not written over");
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:  // the question failed: making the file tells why
        break;
    default:  // such as a descriptor of /proc/self/fd on an event counter, which has no type
        fail(path_text, "neither a file nor a device nor a pipe");
    }
    return destination;
}

}  // namespace

OutputFileError::OutputFileError(std::string path, std::string reason)
    : std::runtime_error("cannot write " + message_text(path) + " (" + reason + ")"),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

struct OutputSet::Staged {
    std::string path_text;
    fs::path target, temporary;
    std::optional<platform::RemovedOnSignal> removed_on_signal;
    bool temporary_exists = false;

    ~Staged() {
        if (!temporary_exists) return;
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
};

OutputSet::OutputSet() = default;
OutputSet::~OutputSet() = default;

void OutputSet::add(const std::string& path_text, std::string_view bytes) {
    const Destination destination = destination_of(path_text);
    switch (destination.way) {
    case Destination::in_place:
        return write_in_place(path_text, destination.target, bytes);
    case Destination::standard_output:
        if (const std::error_code error = put_on_standard_output(bytes)) fail(path_text, error);
        return;
    case Destination::replace:
        break;
    }
    const fs::path& target = destination.target;
    const fs::file_status& existing = destination.existing;
    if (fs::is_regular_file(existing) && !platform::may_write(target))
        fail(path_text, std::errc::permission_denied);

    auto staged = std::make_unique<Staged>();
    std::error_code error;
    platform::WriteHandle file = create_temporary(target, staged->temporary, error);
    if (!file.is_open()) fail(path_text, error);
    staged->temporary_exists = true;
    staged->removed_on_signal.emplace(staged->temporary);
    error = file.write_all(bytes);
    if (!error) error = file.sync();
    if (const std::error_code close_error = file.close(); !error) error = close_error;
    if (error) fail(path_text, error);
    if (fs::is_regular_file(existing)) {
        std::error_code ignored;  // a file system without permission bits keeps its defaults
        fs::permissions(staged->temporary, existing.permissions(), ignored);
    }
    staged->path_text = path_text;
    staged->target = target;
    staged_.push_back(std::move(staged));
}

void OutputSet::commit() {
    {
        const platform::EndingSignalsHeld held;
        for (const std::unique_ptr<Staged>& staged : staged_) {
            if (const std::error_code error = platform::rename_over(staged->temporary, staged->target))
                fail(staged->path_text, error);
            staged->temporary_exists = false;
            staged->removed_on_signal.reset();
        }
    }
    std::set<fs::path> folders;
    for (const std::unique_ptr<Staged>& staged : staged_) folders.insert(staged->target.parent_path());
    for (const fs::path& folder : folders) platform::sync_folder(folder);
    staged_.clear();
}

void write_file_replacing(const std::string& path_text, std::string_view bytes) {
    OutputSet set;
    set.add(path_text, bytes);
    set.commit();
}

void write_standard_output(std::string_view bytes) {
    if (const std::error_code error = put_on_standard_output(bytes)) fail("standard output", error);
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
