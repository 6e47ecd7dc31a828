// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analyzed_run.h"

#include <algorithm>

namespace korax {

// Binary-searches the run's empty fields, which must be sorted by test point.
std::span<const EmptyFieldOrigin> empty_fields_of(const AnalyzedRun& run, std::size_t test_point) {
    const auto [first, last] = std::equal_range(
        run.empty_fields.begin(), run.empty_fields.end(), EmptyFieldOrigin{.test_point = test_point},
        [](const EmptyFieldOrigin& a, const EmptyFieldOrigin& b) { return a.test_point < b.test_point; });
    // Views the run's own vector, so it must not outlive it; empty without a match.
    return {first, last};
}

}  // namespace korax
