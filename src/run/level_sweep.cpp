// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/level_sweep.h"

#include <algorithm>
#include <cstddef>

namespace korax {
namespace {

std::size_t count_reaching(const std::vector<TestPointResult>& results, double stir) {
    std::size_t count = 0;
    for (const TestPointResult& r : results)
        if (r.STIr >= stir) ++count;
    return count;
}

// Compared in counts, not on a rounded share: 29 of 100 test points are 29 %,
// though 29.0 / 100 * 100 is 28.999999999999996.
bool meets(std::size_t count, std::size_t n, double percent) {
    return static_cast<double>(count) * 100.0 >= percent * static_cast<double>(n);
}

// As the report computes a share.
double share_percent(std::size_t count, std::size_t n) {
    return static_cast<double>(count) / static_cast<double>(n) * 100.0;
}

}  // namespace

std::vector<SweepRow> level_sweep(LevelChangeAnalysis& analysis, std::span<const double> offsets,
                                  const ProgressCallback& progress) {
    std::vector<SweepRow> rows;
    rows.reserve(offsets.size());
    for (double offset : offsets) {
        rows.push_back(sweep_row(offset, analysis.analyse(offset)));
        if (progress) progress({.done = rows.size(), .total = offsets.size(), .best_percent = std::nullopt});
    }
    return rows;
}

TargetAnswer find_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress) {
    TargetAnswer answer;
    answer.change = level_change_name(analysis.kind());
    answer.stir = target.stir;
    answer.percent = target.percent;
    answer.max_change_db = static_cast<double>(TARGET_MAX_STEPS) / TARGET_STEPS_PER_DB;
    answer.testpoints = analysis.size();
    const std::size_t n = analysis.size();
    if (n == 0) return answer;
    const int direction = analysis.kind() == LevelChangeKind::signal ? 1 : -1;
    std::size_t best = 0;
    for (int k = 0; k <= TARGET_MAX_STEPS; ++k) {
        // k / 10 exactly rounded, never a sum of 0.1 steps that drifts off the grid.
        const double offset = static_cast<double>(direction * k) / TARGET_STEPS_PER_DB;
        const std::size_t count = count_reaching(analysis.analyse(offset), target.stir);
        if (k == 0) answer.now_percent = share_percent(count, n);
        if (progress) {
            best = std::max(best, count);
            progress({.done = static_cast<std::size_t>(k),
                      .total = TARGET_MAX_STEPS,
                      .best_percent = share_percent(best, n)});
        }
        if (meets(count, n, target.percent)) {
            answer.offset_db = offset;
            answer.percent_at_offset = share_percent(count, n);
            break;
        }
    }
    return answer;
}

}  // namespace korax
