// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes are either test points or one MeasurementFileError
// whose message is a short line of printable ASCII naming a line of the input; and
// the rows read with the common row's one step, with SSE2 and the portable way,
// are those of the general rules.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "input/measurement_file.h"
#include "input/measurement_rows.h"

namespace {

using namespace korax::reading;

// The stretch from row `first_row` on, into blocks sized beforehand for any first
// row, by the general rules and by the fast path with each implementation of its step.
bool same_outcomes(std::string_view text, std::size_t first_row) {
    constexpr int PATHS = 3;
    RowStore stores[PATHS];
    StretchOutcome outcomes[PATHS];
    const RowPath paths[PATHS] = {RowPath::general, RowPath::fast, RowPath::fast};
    const korax::CodePath codes[PATHS] = {korax::CodePath::generic, korax::CodePath::vector,
                                          korax::CodePath::generic};
    const std::size_t blocks = (first_row + text.size() + 1) / korax::BAND_COUNT + 1;
    for (int i = 0; i < PATHS; ++i) {
        stores[i].blocks.resize(blocks);
        stores[i].first_lines.resize(blocks);
        outcomes[i] = parse_rows(text, 1, first_row, stores[i], StoreMode::presized, paths[i], codes[i]);
    }
    const StretchOutcome& a = outcomes[0];
    for (int i = 1; i < PATHS; ++i) {
        const StretchOutcome& b = outcomes[i];
        if (a.rows != b.rows || a.last_line != b.last_line || a.error.has_value() != b.error.has_value()) {
            return false;
        }
        if (a.error && (a.error->line != b.error->line || a.error->reason != b.error->reason)) return false;
        if (a.empty_fields != b.empty_fields || a.first_empty_row != b.first_empty_row ||
            a.first_empty_line != b.first_empty_line || a.first_empty_field != b.first_empty_field ||
            a.recent_lines != b.recent_lines || stores[0].first_lines != stores[i].first_lines) {
            return false;
        }
        // Bit for bit: NaN fields too.
        if (std::memcmp(stores[0].blocks.data(), stores[i].blocks.data(),
                        blocks * sizeof(korax::TestPointBlock)) != 0) {
            return false;
        }
    }
    return true;
}

std::size_t line_count(std::string_view text) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!same_outcomes(text, size % korax::BAND_COUNT)) __builtin_trap();
    try {
        const auto points = korax::parse_test_points(text, "fuzz.csv");
        // Every row holds at least one byte and ends with one.
        if (points.size() * korax::BAND_COUNT * 2 > size + 1) __builtin_trap();
    } catch (const korax::MeasurementFileError& error) {
        if (error.path() != "fuzz.csv") __builtin_trap();
        if (error.line() == 0 || error.line() > line_count(text)) __builtin_trap();
        const std::string& reason = error.reason();
        if (reason.empty() || reason.size() > 160) __builtin_trap();
        for (char c : reason) {
            if (c < 0x20 || c > 0x7E) __builtin_trap();
        }
    }
    return 0;
}
