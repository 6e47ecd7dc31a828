// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/measurement_file.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>

#include "input/measurement_text.h"
#include "input/text_checks.h"
#include "platform/platform.h"
#include "text/message_text.h"
#include "threads/thread_policy.h"

namespace korax {

namespace {

std::string what_text(const std::string& path, std::size_t line, const std::string& reason) {
    std::string text = message_text(path);
    if (line != 0) {
        text += ':';
        text += std::to_string(line);
    }
    text += ": ";
    text += reason;
    return text;
}

[[noreturn]] void fail(const std::string& name, std::string reason) {
    throw MeasurementFileError(name, 0, std::move(reason));
}

std::string error_text(int error) { return std::generic_category().message(error); }

std::string with_cause(const char* what, int error) {
    return error != 0 ? std::string(what) + " (" + error_text(error) + ")" : std::string(what);
}

// A pipe or device is waited for in steps this long, so that a cancel is seen soon.
constexpr int CANCEL_POLL_MS = 100;

// The file being read, as a stream of bytes.
class Input {
public:
    explicit Input(const std::string& path_text);

    std::uint64_t size_hint() const { return stream_.size_hint(); }
    // Up to `size` bytes; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size, const std::atomic<bool>* cancel);

private:
    [[noreturn]] void fail_as(const char* what) const;

    const std::string& name_;
    platform::ReadStream stream_;
};

platform::ReadStream open_input(const std::string& path_text) {
    if (path_text == STANDARD_INPUT) return platform::ReadStream::standard_input();
    return platform::ReadStream::open(platform::utf8_path(path_text));
}

Input::Input(const std::string& path_text) : name_(path_text), stream_(open_input(path_text)) {
    if (stream_.status() != platform::ReadStream::Status::open) fail_as("cannot be opened");
}

std::size_t Input::read(char* buffer, std::size_t size, const std::atomic<bool>* cancel) {
    if (const std::optional<std::size_t> got = stream_.read(buffer, size, cancel, CANCEL_POLL_MS))
        return *got;
    if (stream_.status() == platform::ReadStream::Status::cancelled) throw ReadCancelled();
    fail_as("cannot be read");
}

// Throws for the stream's failure: "is a directory", or `what` with its cause.
void Input::fail_as(const char* what) const {
    if (stream_.status() == platform::ReadStream::Status::is_directory) fail(name_, "is a directory");
    fail(name_, with_cause(what, stream_.error()));
}

// A buffer that is filled by reading and so needs no zeros first.
std::unique_ptr<char[]> raw_buffer(std::size_t size) { return std::unique_ptr<char[]>(new char[size]); }

}  // namespace

MeasurementFileError::MeasurementFileError(std::string path, std::size_t line, std::string reason)
    : std::runtime_error(what_text(path, line, reason)),
      path_(std::move(path)),
      line_(line),
      reason_(std::move(reason)) {}

namespace {

// Runs `read` on an arena of the requested threads, or where it is called (0).
// One thread is an arena of one, so that what the sink hands on runs on it too.
template <typename Read>
FileTestPoints with_threads(const ReadOptions& options, const Read& read) {
    if (options.threads == 0) return read();
    FileTestPoints points;
    threads::in_arena(options.threads, [&] { points = read(); });
    return points;
}

// Runs `take` and `read` at the same time where threads are free. Either may
// throw; `take`'s error wins, as it would if the next piece were read only after
// this one was taken.
template <typename Take, typename Read>
void take_while_reading(const Take& take, const Read& read) {
    std::exception_ptr take_error, read_error;
    const auto keeping = [](const auto& work, std::exception_ptr& error) {
        return [&work, &error] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        };
    };
    threads::side_by_side(keeping(take, take_error), keeping(read, read_error));
    if (take_error) std::rethrow_exception(take_error);
    if (read_error) std::rethrow_exception(read_error);
}

// A page is at least this large wherever we build; a smaller step only touches some twice.
constexpr std::size_t PAGE_BYTES = 4096;

// Touches every page of a new buffer on the threads at hand: the page faults of
// a fresh buffer made its first read into it a third as fast.
void take_pages(char* buffer, std::size_t size) {
    threads::for_each_piece(size, std::size_t{1} << 20, [buffer](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += PAGE_BYTES) static_cast<volatile char*>(buffer)[at] = 0;
    });
}

// A piece of the file: whole lines to be taken, and the start of the next line.
struct PieceBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t filled = 0;

    void grow_to(std::size_t size) {
        if (size <= capacity) return;
        std::unique_ptr<char[]> larger = raw_buffer(size);
        take_pages(larger.get(), size);
        if (filled != 0) std::memcpy(larger.get(), bytes.get(), filled);  // the first has no bytes yet
        bytes = std::move(larger);
        capacity = size;
    }
};

FileTestPoints read_file(const std::string& path_text, const ReadOptions& options) {
    Input input(path_text);
    reading::MeasurementText text(path_text, options, input.size_hint());

    // The file passes through two buffers in pieces of whole lines: while one is
    // parsed on several threads, the next piece of a regular file is read into
    // the other. A buffer grows only for a line longer than itself.
    std::size_t capacity = text.piece_bytes();
    if (input.size_hint() != 0) capacity = std::min<std::uint64_t>(capacity, input.size_hint() + 1);
    PieceBuffer current, next;
    current.grow_to(capacity);
    bool at_end = false;
    const auto fill = [&](PieceBuffer& piece) {
        while (!at_end && piece.filled < piece.capacity) {
            const std::size_t got =
                input.read(piece.bytes.get() + piece.filled, piece.capacity - piece.filled, options.cancel);
            at_end = got == 0;
            piece.filled += got;
        }
    };
    fill(current);
    while (true) {
        const std::size_t whole =
            reading::whole_lines_length(std::string_view(current.bytes.get(), current.filled), !at_end);
        if (whole == 0 && !at_end) {
            text.look_ahead(std::string_view(current.bytes.get(), current.filled));
            current.grow_to(current.capacity * 2);
            fill(current);
            continue;
        }
        const std::string_view lines(current.bytes.get(), whole);
        if (at_end) {  // whole is everything
            text.take(lines);
            break;
        }
        // A pipe is read only after the piece before it is taken: a wait for its
        // writer must not hold back an error found in that piece.
        if (!text.takes_in_parallel() || input.size_hint() == 0) {
            // Nothing is read meanwhile, so one buffer does: a second one would take
            // its page faults on every file for nothing.
            text.take(lines);
            current.filled -= whole;
            std::memmove(current.bytes.get(), current.bytes.get() + whole, current.filled);
            fill(current);
            continue;
        }
        next.filled = 0;
        next.grow_to(current.capacity);
        next.filled = current.filled - whole;
        std::memcpy(next.bytes.get(), current.bytes.get() + whole, next.filled);
        take_while_reading([&] { text.take(lines); }, [&] { fill(next); });
        std::swap(current, next);
    }
    return text.finish();
}

FileTestPoints parse_text(std::string_view text, const std::string& name, const ReadOptions& options) {
    reading::MeasurementText parser(name, options, text.size());
    const std::size_t piece = parser.piece_bytes();
    do {
        std::size_t whole = 0;
        for (std::size_t look = piece; whole == 0; look *= 2) {
            const bool more_follows = look < text.size();
            whole = reading::whole_lines_length(text.substr(0, look), more_follows);
            if (!more_follows) break;
        }
        parser.take(text.substr(0, whole));
        text.remove_prefix(whole);
    } while (!text.empty());
    return parser.finish();
}

}  // namespace

FileTestPoints read_file_test_points(const std::string& path_text, const ReadOptions& options) {
    return with_threads(options, [&] { return read_file(path_text, options); });
}

std::vector<TestPointBlock> read_test_points(const std::string& path_text) {
    return read_file_test_points(path_text).blocks;
}

FileTestPoints parse_file_test_points(std::string_view text, const std::string& name,
                                      const ReadOptions& options) {
    return with_threads(options, [&] { return parse_text(text, name, options); });
}

std::vector<TestPointBlock> parse_test_points(std::string_view text, const std::string& name) {
    return parse_file_test_points(text, name).blocks;
}

}  // namespace korax
