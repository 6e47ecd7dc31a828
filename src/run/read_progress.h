// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test points read of the estimated total over a list of files, for a reader's
// sink to tell as the pieces come in. The reader estimates each file's test
// points from the rows of its first piece; files not yet begun are guessed from
// their sizes at the test points per byte of the file last estimated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/progress.h"

namespace korax {

class ReadProgress {
public:
    // `sizes`: the bytes of each file of the selection in list order, 0 where
    // they are not known beforehand (standard input, a pipe).
    ReadProgress(std::vector<std::uint64_t> sizes, ProgressCallback progress);

    // The sizes of `files` (UTF-8 paths) as a ReadProgress wants them.
    static std::vector<std::uint64_t> file_sizes(const std::vector<std::string>& files);

    explicit operator bool() const { return static_cast<bool>(progress_); }

    // The next file begins; `done` test points came before it.
    void begin_file(std::size_t done);
    // The reader's estimate of the test points of the file being read.
    void expect(std::size_t test_points);
    // `done` test points of the whole selection are read (and analysed).
    void report(std::size_t done) const;

    // The estimated total after `done` test points; 0 when nothing can be guessed.
    std::size_t estimated_total(std::size_t done) const;

private:
    std::vector<std::uint64_t> sizes_;
    ProgressCallback progress_;
    std::size_t file_ = 0;  // the file being read, once one has begun
    bool begun_ = false;
    std::size_t file_begin_ = 0;  // test points before it
    std::optional<std::size_t> file_expected_;
    double per_byte_ = 0.0;  // test points per byte, from the last estimate of a file of known size
};

}  // namespace korax
