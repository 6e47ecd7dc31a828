// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each test point of a run came from, kept beside its results to the end
// of the pipeline: exports and messages name the file and the line.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/bands.h"

namespace korax {

struct TestPointOrigin {
    std::size_t file_index = 0;     // 0-based position of the file in the selection
    std::size_t index_in_file = 0;  // 1-based
    std::uint64_t first_line = 0;   // physical line of its first row, numbered as errors number lines
};

// The origins of a run's test points, parallel to them: the first test point of
// every file and the first line of each test point. The lines are kept as runs of
// test points seven lines apart, as a file without blank lines holds them, so
// that its test points cost a few bytes however many they are; a file of many
// blank lines keeps one line number per test point instead.
class TestPointOrigins {
public:
    // Appends the next file of the selection with the first lines of its test points.
    void add_file(std::vector<std::uint64_t> first_lines);

    std::size_t size() const { return file_begin_.back(); }
    std::size_t file_count() const { return file_begin_.size() - 1; }
    // Test points [file_begin(f), file_end(f)) of the run came from file f.
    std::size_t file_begin(std::size_t file_index) const { return file_begin_[file_index]; }
    std::size_t file_end(std::size_t file_index) const { return file_begin_[file_index + 1]; }
    std::size_t file_test_points(std::size_t file_index) const {
        return file_end(file_index) - file_begin(file_index);
    }

    // The origin of test point `index` (0-based in run order).
    TestPointOrigin at(std::size_t index) const;

    friend bool operator==(const TestPointOrigins&, const TestPointOrigins&) = default;

private:
    // From test point `first` on, each test point begins BAND_COUNT lines after the one before.
    struct LineRun {
        std::size_t first = 0;
        std::uint64_t line = 0;
        friend bool operator==(const LineRun&, const LineRun&) = default;
    };
    std::uint64_t first_line(std::size_t index) const;

    std::vector<LineRun> runs_;               // while they are few; then none
    std::vector<std::uint64_t> first_lines_;  // one per test point once runs would be many; else none
    std::vector<std::size_t> file_begin_{0};
};

// A value field that a test point's row left empty: analysed as no value.
struct EmptyFieldOrigin {
    std::size_t test_point = 0;   // run order
    std::size_t band = 0;         // the row of the test point, 0 = 125 Hz
    std::uint64_t line = 0;       // 1-based line of its file
    std::string_view field = {};  // "mti_raw" or "SPL"
};

}  // namespace korax
