// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole run as one JSON document: version, settings, files, every test point
// and the statistics of the summary, overall and per file.

#include <span>
#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/settings.h"
#include "model/test_point_origin.h"
#include "report/acceptance.h"

namespace korax {

// Numbers and bands as export_number.h writes them (full precision, NaN as
// null), indented by two spaces, ending in a
// line break. The statistics are those the summary report prints for the same
// results and settings. A path that is not valid UTF-8 has its invalid bytes
// replaced by U+FFFD. `origins` is parallel to `results`.
std::string results_json(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                         const TestPointOrigins& origins, const RunSettings& settings);

// The same document with the verdict of acceptance rules after per_file:
// "verdict": {"pass", "rules": [{"rule", "set", "value", "pass"}], "per_file":
// [{"path", "pass", "rules"}]}, each value the number as the verdict judged it.
std::string results_json(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                         const TestPointOrigins& origins, const RunSettings& settings,
                         const Verdict& verdict);

}  // namespace korax
