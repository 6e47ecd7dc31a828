// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/measurement_file.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>

#include "input/measurement_text.h"
#include "input/sha256.h"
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

// Touches every page of a new buffer on the threads at hand: taken one by one
// by the first read into it, the page faults of a fresh buffer slowed that read.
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
    std::size_t digested = 0;  // the first bytes, already hashed (ReadDigests)

    void grow_to(std::size_t size) {
        if (size <= capacity) return;
        std::unique_ptr<char[]> larger = raw_buffer(size);
        take_pages(larger.get(), size);
        if (filled != 0) std::memcpy(larger.get(), bytes.get(), filled);  // the first has no bytes yet
        bytes = std::move(larger);
        capacity = size;
    }
};

// The digests of the bytes as they are read: of the file, and of all the
// selection's files where several are read. Nothing when none is wanted.
class ReadDigests {
public:
    ReadDigests(bool wanted, Sha256* all_files) : wanted_(wanted), all_files_(all_files) {}

    bool wanted() const { return wanted_; }

    // The bytes of `piece` read since it was last hashed, which follow those hashed before in the file.
    void add_new(PieceBuffer& piece) {
        if (!wanted_) return;
        const std::string_view bytes(piece.bytes.get() + piece.digested, piece.filled - piece.digested);
        if (all_files_ == nullptr) {
            file_.add(bytes);
        } else {
            // Two hashes of the same bytes, each in order: side by side where threads are free.
            threads::side_by_side([&] { file_.add(bytes); }, [&] { all_files_->add(bytes); });
        }
        piece.digested = piece.filled;
    }

    InputFileDigest of_file(const std::string& path_text) const {
        if (!wanted_) return {};
        return {.path = path_text, .size = file_.size(), .sha256 = file_.hex_digest()};
    }

private:
    const bool wanted_;
    Sha256* const all_files_;
    Sha256 file_;
};

FileTestPoints read_file(const std::string& path_text, const ReadOptions& options, Sha256* all_files) {
    Input input(path_text);
    reading::MeasurementText text(path_text, options, input.size_hint());
    ReadDigests digests(options.digest, all_files);

    // The file passes through two buffers in pieces of whole lines: while one is
    // parsed on several threads, the next piece of a regular file is read into
    // the other (and the one parsed is hashed beside, when asked). A buffer grows
    // only for a line longer than itself.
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
            digests.add_new(current);
            break;
        }
        // A pipe is read only after the piece before it is taken: a wait for its
        // writer must not hold back an error found in that piece.
        if (!text.takes_in_parallel() || input.size_hint() == 0) {
            // Nothing is read meanwhile, so one buffer does: a second one would take
            // its page faults on every file for nothing.
            text.take(lines);
            digests.add_new(current);
            current.filled -= whole;
            std::memmove(current.bytes.get(), current.bytes.get() + whole, current.filled);
            current.digested = current.filled;
            fill(current);
            continue;
        }
        next.filled = 0;
        next.grow_to(current.capacity);
        next.filled = current.filled - whole;
        std::memcpy(next.bytes.get(), current.bytes.get() + whole, next.filled);
        next.digested = next.filled;  // hashed with the rest of `current` below
        const auto read_next = [&] { fill(next); };
        if (digests.wanted()) {
            // The hash runs in file order on a thread of its own, so that neither
            // the parse nor the read waits for it.
            take_while_reading([&] { text.take(lines); },
                               [&] { threads::side_by_side([&] { digests.add_new(current); }, read_next); });
        } else {
            take_while_reading([&] { text.take(lines); }, read_next);
        }
        std::swap(current, next);
    }
    FileTestPoints points = text.finish();
    points.digest = digests.of_file(path_text);
    return points;
}

FileTestPoints parse_text(std::string_view text, const std::string& name, const ReadOptions& options) {
    const std::string_view whole_text = text;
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
    FileTestPoints points = parser.finish();
    if (options.digest) {
        Sha256 digest;
        digest.add(whole_text);
        points.digest = {.path = name, .size = digest.size(), .sha256 = digest.hex_digest()};
    }
    return points;
}

}  // namespace

FileTestPoints read_file_test_points(const std::string& path_text, const ReadOptions& options) {
    return read_file_test_points(path_text, options, nullptr);
}

FileTestPoints read_file_test_points(const std::string& path_text, const ReadOptions& options,
                                     Sha256* all_files) {
    return with_threads(options, [&] { return read_file(path_text, options, all_files); });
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
