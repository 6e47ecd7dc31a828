// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/test_point_origin.h"

#include <algorithm>
#include <utility>

namespace korax {

void TestPointOrigins::add_file(std::vector<std::uint64_t> first_lines) {
    const std::size_t begin = size();
    file_begin_.push_back(begin + first_lines.size());
    if (!first_lines_.empty()) {
        first_lines_.insert(first_lines_.end(), first_lines.begin(), first_lines.end());
        return;
    }
    const std::size_t runs_before = runs_.size();
    for (std::size_t i = 0; i < first_lines.size(); ++i) {
        if (i == 0 || first_lines[i] != first_lines[i - 1] + BAND_COUNT)
            runs_.push_back({begin + i, first_lines[i]});
    }
    // A run costs two words: once they would cost more than a line each, a line each it is.
    if (runs_.size() * 2 <= size() + 8) return;
    runs_.resize(runs_before);
    if (begin == 0) {
        // A selection is mostly one file: its lines are taken over, not copied.
        first_lines_ = std::move(first_lines);
    } else {
        first_lines_.reserve(size());
        for (std::size_t i = 0; i < begin; ++i) first_lines_.push_back(first_line(i));
        first_lines_.insert(first_lines_.end(), first_lines.begin(), first_lines.end());
    }
    runs_.clear();
    runs_.shrink_to_fit();
}

std::uint64_t TestPointOrigins::first_line(std::size_t index) const {
    if (runs_.empty()) return first_lines_[index];
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](std::size_t i, const LineRun& run) { return i < run.first; });
    const LineRun& run = *(after - 1);
    return run.line + (index - run.first) * BAND_COUNT;
}

TestPointOrigin TestPointOrigins::at(std::size_t index) const {
    // The last file whose first test point is at or before `index`; files
    // without test points share their begin with the next one and are skipped.
    const auto after = std::upper_bound(file_begin_.begin(), file_begin_.end() - 1, index);
    const auto file_index = static_cast<std::size_t>(after - file_begin_.begin()) - 1;
    return {file_index, index - file_begin_[file_index] + 1, first_line(index)};
}

}  // namespace korax
