// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/test_point_origin.h"

#include <algorithm>
#include <utility>

namespace korax {

void TestPointOrigins::add_file(std::vector<std::uint64_t> first_lines) {
    // A selection is mostly one file: its lines are taken over, not copied.
    if (first_lines_.empty()) {
        first_lines_ = std::move(first_lines);
    } else {
        first_lines_.insert(first_lines_.end(), first_lines.begin(), first_lines.end());
    }
    file_begin_.push_back(first_lines_.size());
}

TestPointOrigin TestPointOrigins::at(std::size_t index) const {
    // The last file whose first test point is at or before `index`; files
    // without test points share their begin with the next one and are skipped.
    const auto after = std::upper_bound(file_begin_.begin(), file_begin_.end() - 1, index);
    const auto file_index = static_cast<std::size_t>(after - file_begin_.begin()) - 1;
    return {file_index, index - file_begin_[file_index] + 1, first_lines_[index]};
}

}  // namespace korax
