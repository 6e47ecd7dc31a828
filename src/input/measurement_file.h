// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measurement files: comma-separated rows "key,mti_raw,SPL", seven rows per test
// point in band order, no header line. The project README has the format in short.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/empty_field.h"
#include "model/input_digest.h"
#include "model/measurement.h"

namespace korax {

// Why a file could not be read. `what()` reads "room1.csv:15: key "Band" is not a
// number", or "room1.csv: cannot be opened (No such file or directory)" when no
// line is to blame (line 0).
class MeasurementFileError : public std::runtime_error {
public:
    MeasurementFileError(std::string path, std::size_t line, std::string reason);

    const std::string& path() const noexcept { return path_; }
    std::size_t line() const noexcept { return line_; }  // 1-based; 0 for the whole file
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::size_t line_;
    std::string reason_;
};

// A read given up because the caller's cancel flag was set.
class ReadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "reading cancelled"; }
};

// What a file held besides its test points, for a front end to mention: rows
// that make no complete test point and value fields that were left empty.
struct FileReadNotes {
    std::size_t rows = 0;            // data rows; blank lines are none
    std::size_t left_over_rows = 0;  // after the last complete test point, 0 to 6
    std::uint64_t left_over_first_line = 0, left_over_last_line = 0;
    // Empty or missing mti_raw and SPL fields in the rows of test points.
    std::size_t empty_fields = 0;
    std::uint64_t first_empty_line = 0;
    std::string_view first_empty_field = {};        // "mti_raw" or "SPL"
    std::vector<EmptyField> empty_field_list = {};  // every one, in file order, if asked (ReadOptions)
};

// The test points of one file and the physical line of each one's first row.
struct FileTestPoints {
    std::vector<TestPointBlock> blocks;      // file order
    std::vector<std::uint64_t> first_lines;  // parallel to blocks, 1-based
    FileReadNotes notes;
    InputFileDigest digest = {};  // of the bytes read, with ReadOptions::digest; else empty
};

// Takes the test points of a file as they are read, for a caller that needs each
// one only once: the reader then keeps none of them, only their first lines.
class TestPointSink {
public:
    virtual ~TestPointSink() = default;
    // About how many test points the file holds in all, once that can be guessed
    // from its size; before its first test points, and not at all for a pipe.
    virtual void expect(std::size_t test_points) = 0;
    // The next complete test points of the file, in file order. A file that fails
    // later still fails: the caller then drops what it was given. Calls come one
    // at a time, in order; a reader on several threads makes them from any of its
    // threads while it parses further, and the test points stay valid until the
    // call returns.
    virtual void take(std::span<const TestPointBlock> blocks) = 0;
    // A selection's next file is about to be read (read_selection), before any
    // other call for it: for a caller that counts files.
    virtual void begin_file() {}
};

// The name that stands for standard input in a list of files.
inline constexpr std::string_view STANDARD_INPUT = "-";

struct ReadOptions {
    // When set, a read that waits for a pipe or a device gives up with
    // ReadCancelled soon after it becomes true.
    const std::atomic<bool>* cancel = nullptr;
    // Threads for parsing: 1 on the calling thread alone, the sink too, N on an arena of
    // N oneTBB threads, 0 on the current arena (all cores unless the caller chose).
    unsigned threads = 0;
    // The text is taken in pieces of about this many bytes (whole lines), so that
    // the text and its test points are never both held whole. A piece of two or
    // more chunks is parsed in parallel on the current oneTBB arena, one chunk per
    // task; tests make both small to cut small texts into many pieces and chunks.
    std::size_t piece_bytes = std::size_t{8} << 20;
    std::size_t chunk_bytes = std::size_t{256} << 10;
    // When set, the test points go there as they are read and none are returned.
    TestPointSink* sink = nullptr;
    // Whether the notes list every empty field with its row and line
    // (FileReadNotes::empty_field_list), as the window shows them; the count and
    // the first one are always noted.
    bool list_empty_fields = false;
    // Whether the bytes are hashed as they are read, in file order, so that the
    // size and SHA-256 of each file (FileTestPoints::digest, Selection::digest)
    // are those of the very bytes parsed, for a report that certifies its
    // inputs. Off, no byte is hashed.
    bool digest = false;
};

class Sha256;

// Reads one file into its test points, in file order. Throws MeasurementFileError.
// `path_text` is the path as the user gave it, as UTF-8; errors quote it unchanged;
// STANDARD_INPUT reads standard input.
FileTestPoints read_file_test_points(const std::string& path_text, const ReadOptions& options = {});
// The same; with options.digest every byte read also goes to `all_files`, after
// those of the files before: read_selection's digest of all its files.
FileTestPoints read_file_test_points(const std::string& path_text, const ReadOptions& options,
                                     Sha256* all_files);
std::vector<TestPointBlock> read_test_points(const std::string& path_text);

// The same on text already in memory; `name` stands for the file in errors.
FileTestPoints parse_file_test_points(std::string_view text, const std::string& name,
                                      const ReadOptions& options = {});
std::vector<TestPointBlock> parse_test_points(std::string_view text, const std::string& name);

}  // namespace korax
