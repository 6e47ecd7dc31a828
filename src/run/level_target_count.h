// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the scan and the search for the least change count and compare: for
// src/run/level_sweep*.cpp only.

#include <cstddef>
#include <span>

#include "report/level_sweep_table.h"
#include "run/level_change.h"
#include "run/level_sweep.h"

namespace korax::level_target {

inline std::size_t count_reaching(std::span<const double> stir, double target_stir) {
    std::size_t count = 0;
    for (double v : stir)
        if (v >= target_stir) ++count;
    return count;
}

// Compared in counts, not on a rounded share: 29 of 100 test points are 29 %,
// though 29.0 / 100 * 100 is 28.999999999999996.
inline bool meets(std::size_t count, std::size_t n, double percent) {
    return static_cast<double>(count) * 100.0 >= percent * static_cast<double>(n);
}

// As the report computes a share.
inline double share_percent(std::size_t count, std::size_t n) {
    return static_cast<double>(count) / static_cast<double>(n) * 100.0;
}

// The answer before anything is analysed: nothing met yet.
inline TargetAnswer unanswered(const LevelChangeAnalysis& analysis, const LevelTarget& target) {
    TargetAnswer answer;
    answer.change = level_change_name(analysis.kind());
    answer.stir = target.stir;
    answer.percent = target.percent;
    answer.max_change_db = static_cast<double>(TARGET_MAX_STEPS) / TARGET_STEPS_PER_DB;
    answer.test_points = analysis.size();
    return answer;
}

}  // namespace korax::level_target
