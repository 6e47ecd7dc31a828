// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress of long work, for a face that wants to show it (korax-cli's progress
// line). Called on the thread that drives the work, one call at a time; an empty
// callback costs nothing.
#include <cstddef>
#include <functional>
#include <optional>

namespace korax {

struct ProgressStep {
    std::size_t done = 0;                // units finished: test points, or offsets of a sweep or scan
    std::size_t total = 0;               // units expected (an estimate while a file is still being read)
    std::optional<double> best_percent;  // a target scan's best share so far, percent
};

using ProgressCallback = std::function<void(const ProgressStep&)>;

}  // namespace korax
