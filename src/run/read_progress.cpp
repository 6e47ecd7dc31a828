// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/read_progress.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "input/measurement_file.h"
#include "platform/platform.h"

namespace korax {

// Turns a count of test points read into a progress step with an estimated total. Calls must
// follow list order: begin_file once per file, since it alone advances the index into sizes_, then
// expect, whose estimate the next begin_file drops. The rate per byte outlives the file it came
// from, so later files can be guessed from it.
ReadProgress::ReadProgress(std::vector<std::uint64_t> sizes, ProgressCallback progress)
    : sizes_(std::move(sizes)), progress_(std::move(progress)) {}

std::vector<std::uint64_t> ReadProgress::file_sizes(const std::vector<std::string>& files) {
    std::vector<std::uint64_t> sizes;
    sizes.reserve(files.size());
    for (const std::string& file : files) {
        std::uint64_t size = 0;
        try {
            std::error_code error;
            const std::filesystem::path path = platform::utf8_path(file);
            if (file != STANDARD_INPUT && std::filesystem::is_regular_file(path, error)) {
                const std::uintmax_t bytes = std::filesystem::file_size(path, error);
                if (!error) size = bytes;
            }
        } catch (const std::exception&) {
            // A name that is no path here (not UTF-8 on Windows): the reader will say so.
        }
        // Pushed on failure too, as 0, so that entry i stays the size of file i.
        sizes.push_back(size);
    }
    return sizes;
}

void ReadProgress::begin_file(std::size_t done) {
    if (begun_) ++file_;
    begun_ = true;
    file_begin_ = done;
    file_expected_.reset();
}

void ReadProgress::expect(std::size_t test_points) {
    file_expected_ = test_points;
    // An unknown size would divide by zero, so the rate of an earlier file stays.
    if (file_ < sizes_.size() && sizes_[file_] != 0)
        per_byte_ = static_cast<double>(test_points) / static_cast<double>(sizes_[file_]);
}

// Sizes 1000 and 3000 with expect(50) in the first file give 0.05 per byte, so 50 + 150 = 200.
std::size_t ReadProgress::estimated_total(std::size_t done) const {
    const auto guess = [&](std::uint64_t bytes) {
        return static_cast<std::size_t>(std::llround(per_byte_ * static_cast<double>(bytes)));
    };
    std::size_t total = file_begin_;
    if (file_expected_) {
        total += *file_expected_;
    } else if (file_ < sizes_.size() && sizes_[file_] != 0) {
        total += guess(sizes_[file_]);
    } else {
        return 0;  // a pipe, or standard input, of which nothing is known yet
    }
    for (std::size_t later = file_ + 1; later < sizes_.size(); ++later) total += guess(sizes_[later]);
    // Before the first estimate the rate is 0, so the guesses add nothing.
    if (total == 0) return 0;
    // An estimate falls short of rows packed closer than in the first piece.
    return std::max(total, done);
}

void ReadProgress::report(std::size_t done) const {
    if (progress_) progress_({.done = done, .total = estimated_total(done), .best_percent = std::nullopt});
}

}  // namespace korax
