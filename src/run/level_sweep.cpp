// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/level_sweep.h"

#include <algorithm>
#include <cstddef>

#include "run/level_target_count.h"

namespace korax {

// Both loops analyse the whole selection at one offset after another into one STIr buffer, so each
// pass must be turned into a row or a count before the next overwrites it. The sweep takes its
// offsets as given; the scan derives them from target_offset and stops at the first that meets the
// target.
std::vector<SweepRow> level_sweep(LevelChangeAnalysis& analysis, std::span<const double> offsets,
                                  const ProgressCallback& progress) {
    std::vector<SweepRow> rows;
    rows.reserve(offsets.size());
    std::vector<double> stir(analysis.size());
    for (double offset : offsets) {
        analysis.analyze_stir(offset, stir);
        rows.push_back(sweep_row(offset, stir));
        if (progress) progress({.done = rows.size(), .total = offsets.size(), .best_percent = std::nullopt});
    }
    return rows;
}

double target_offset(LevelChangeKind kind, int k) {
    // The sign goes on the integer, so step 0 is +0.0 for noise too; step 3 gives 0.3 for signal,
    // -0.3 for noise.
    const int direction = kind == LevelChangeKind::signal ? 1 : -1;
    return static_cast<double>(direction * k) / TARGET_STEPS_PER_DB;
}

TargetAnswer scan_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress) {
    using namespace level_target;
    TargetAnswer answer = unanswered(analysis, target);
    const std::size_t n = analysis.size();
    // With n = 0 meets() would hold at once (0 >= 0) and the share would be 0 / 0.
    if (n == 0) return answer;
    std::vector<double> stir(n);
    std::size_t best = 0;
    for (int k = 0; k <= TARGET_MAX_STEPS; ++k) {
        const double offset = target_offset(analysis.kind(), k);
        analysis.analyze_stir(offset, stir);
        const std::size_t count = count_reaching(stir, target.stir);
        if (k == 0) answer.now_percent = share_percent(count, n);
        best = std::max(best, count);
        if (progress)
            progress({.done = static_cast<std::size_t>(k),
                      .total = TARGET_MAX_STEPS,
                      .best_percent = share_percent(best, n)});
        // For 90 % of 40 test points, 36 pass (3600 >= 3600) and 35 do not.
        if (meets(count, n, target.percent)) {
            answer.offset_db = offset;
            answer.percent_at_offset = share_percent(count, n);
            break;
        }
    }
    return answer;
}

}  // namespace korax
