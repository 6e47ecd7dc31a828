// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a value field of a test point's row was left empty (or missing): kept so
// that a front end can name the field and its line, not only the first one.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korax {

struct EmptyField {
    std::size_t row = 0;          // 0-based data row of the file: test point row / 7, band row % 7
    std::uint64_t line = 0;       // 1-based line of the file
    std::string_view field = {};  // "mti_raw" or "SPL"

    friend bool operator==(const EmptyField&, const EmptyField&) = default;
};

}  // namespace korax
