// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every test point of a run as one CSV row: where it came from and what the
// analysis found, in full precision, for spreadsheets and scripts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/analysis.h"
#include "model/test_point_origin.h"

namespace korax {

inline constexpr std::string_view TESTPOINT_CSV_HEADER =
    "file,testpoint,testpoint_in_file,first_line,STIr,band,CIS,Z,A,"
    "L125,L250,L500,L1k,L2k,L4k,L8k,MTI125,MTI250,MTI500,MTI1k,MTI2k,MTI4k,MTI8k";

// The header line and one row per test point in run order, LF line ends,
// RFC 4180 quoting where a path needs it, and U+FFFD for what in a path is
// not UTF-8 (as the JSON document writes it). Numbers and bands as export_number.h
// writes them: full precision, NaN an empty field. `origins` is parallel
// to `results`, and `files` are the paths of the selection as given.
// One row of that text with its LF: test point `run_index` (0-based in run
// order) of `file`.
void append_test_point_csv_row(std::string& csv, const std::string& file, std::size_t run_index,
                               const TestPointResult& r, const TestPointOrigin& origin);

std::string test_points_csv(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                            const TestPointOrigins& origins);

}  // namespace korax
