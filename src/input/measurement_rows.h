// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a stretch of measurement text, parsed into per-band arrays.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/empty_field.h"
#include "model/measurement.h"
#include "platform/code_path.h"

namespace korax::reading {

// Where parsed rows go: row r of the file (0-based, blank lines not counted) is
// band r % 7 of block r / 7, and the line of every block's first row is kept.
// Blocks handed on already are gone from the front: block b is blocks[b - handed_on].
struct RowStore {
    std::vector<TestPointBlock> blocks;
    std::vector<std::uint64_t> first_lines;
    std::size_t handed_on = 0;
};

struct RowError {
    std::uint64_t line = 0;
    std::string reason;
};

// Lines of the last rows, by row number modulo their count (so by band): enough to
// name the lines of the rows that are left over after the last complete test point.
using RecentRowLines = std::array<std::uint64_t, BAND_COUNT>;

// What parsing one stretch of text found.
struct StretchOutcome {
    std::size_t rows = 0;
    std::uint64_t last_line = 0;    // the number of the last line begun
    std::optional<RowError> error;  // the first; parsing stopped there
    std::size_t empty_fields = 0;   // empty or missing mti_raw and SPL fields
    std::size_t first_empty_row = 0;
    std::uint64_t first_empty_line = 0;
    std::string_view first_empty_field;
    std::vector<EmptyField> empty_field_list = {};  // row and line of each, in order
    RecentRowLines recent_lines{};
};

// How rows reach the store: appended in order, or into blocks sized beforehand
// (several stretches at once).
enum class StoreMode { append, presized };

// How lines are read: the common shape of a row in one step where it fits, or
// every line by the general rules. Both give the same; tests and the fuzz target
// hold the fast path against the general one.
enum class RowPath { fast, general };

// Parses `text`, whole lines that begin with line `first_line` and row `first_row`
// of the file. Errors of row 0 add a hint when the text looks like another format.
// `code` says how the fast path looks at the bytes of a row: with SSE2 (`vector`,
// where this build has it) or byte by byte (`generic`); the same either way.
StretchOutcome parse_rows(std::string_view text, std::uint64_t first_line, std::size_t first_row,
                          RowStore& store, StoreMode mode, RowPath path = RowPath::fast,
                          CodePath code = requested_code_path());

// The field as a message shows it: in quotes, trimmed, cut to a short line, with
// quotes and backslashes escaped and bytes outside printable ASCII as \xNN.
std::string quoted(std::string_view field);

}  // namespace korax::reading
