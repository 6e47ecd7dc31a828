// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of a selection analysed under a series of level changes, one row
// per offset, as text, CSV and JSON; and the one-line answer to "how much must
// change for a share of test points to reach an STIr".

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/analysis.h"

namespace korax {

// STIr figures of one set of test points, as the summary report computes them.
struct SweepSetFigures {
    std::size_t test_points = 0;
    double mean = 0.0;
    double min = 0.0;
    double share_050 = 0.0;  // percent at or above 0.50
    std::string_view band;   // qualification band of the mean; empty when it has none
};

struct SweepRow {
    double offset_db = 0.0;
    SweepSetFigures all;
    SweepSetFigures best90;
};

// The row of one analysis: all test points and the best 90 % by STIr, by the
// report's own set statistics and selection (stir_summary_stats), from each
// test point's STIr alone. NaN figures for no test point.
SweepRow sweep_row(double offset_db, std::span<const double> stir);
SweepRow sweep_row(double offset_db, const std::vector<TestPointResult>& results);

// Column names of the CSV header and the JSON keys, in this order.
inline constexpr std::array<std::string_view, 9> SWEEP_COLUMNS = {
    "offset_db",   "all_mean",   "all_min",          "all_share_050", "all_band",
    "best90_mean", "best90_min", "best90_share_050", "best90_band"};

// `change` names the levels that moved ("signal" or "noise"); offsets are shown
// with `offset_decimals` decimals (at least one).
std::string sweep_table_text(std::string_view change, const std::vector<SweepRow>& rows, int offset_decimals);
std::string sweep_table_csv(const std::vector<SweepRow>& rows);
std::string sweep_table_json(std::string_view change, const std::vector<SweepRow>& rows);

// What a scan for the least change found.
struct TargetAnswer {
    std::string_view change;     // "signal" or "noise"
    double stir = 0.0;           // the STIr to reach ...
    double percent = 0.0;        // ... by at least this share of all test points
    double max_change_db = 0.0;  // how far the scan went from 0
    std::size_t test_points = 0;
    double now_percent = 0.0;         // share at offset 0
    std::optional<double> offset_db;  // the first offset meeting the target, if any
    double percent_at_offset = 0.0;   // the share there
};

// One line, no line break: "noise -4.3 dB: 90.2 % of 68 test points reach STIr >= 0.50 (now 29.4 %)".
std::string target_line(const TargetAnswer& answer);
std::string target_json(const TargetAnswer& answer);

}  // namespace korax
