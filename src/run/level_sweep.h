// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A selection analysed under a series of level changes: the sweep table, and
// the search for the least change that meets a target.

#include <cstddef>
#include <span>
#include <vector>

#include "report/level_sweep_table.h"
#include "run/level_change.h"
#include "run/progress.h"

namespace korax {

// One analysis per offset, in the given order, of each test point's STIr alone
// into one buffer; offset 0 is taken from an analysis at 0 done before.
// `progress` hears after each offset: done of offsets.size().
std::vector<SweepRow> level_sweep(LevelChangeAnalysis& analysis, std::span<const double> offsets,
                                  const ProgressCallback& progress = {});

struct LevelTarget {
    double stir = 0.5;      // the STIr to reach ...
    double percent = 90.0;  // ... by at least this share of all test points, percent
};

// The scan goes out from 0 in steps of 0.1 dB up to 60 dB: up for the signal,
// down for the noise.
inline constexpr int TARGET_STEPS_PER_DB = 10;
inline constexpr int TARGET_MAX_STEPS = 600;

// Offset k of the scan for a change of `kind`: k / 10 exactly rounded, never a
// sum of 0.1 steps that drifts off the grid.
double target_offset(LevelChangeKind kind, int k);

// The first offset of the scan at which the target is met. The share can fall
// again (a louder signal also raises masking), so the answer is what a scan of
// every offset from 0 outwards finds; scan_level_target is that scan. This
// search finds the same offset without analysing every one: each test point's
// STIr is bounded over ranges of offsets (model/stir_bounds.h), a range that
// lies wholly on one side of the target settles all its offsets, and only the
// ranges that still matter for the first offset are split, down to offsets
// analysed one by one. `progress` hears after each round of splitting: the
// offsets known not to meet the target (done of TARGET_MAX_STEPS) and the best
// share known so far.
TargetAnswer find_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress = {});

// Every offset of the scan analysed in turn, from 0 outwards, until one meets
// the target: the definition find_level_target keeps to. `progress` hears
// after each offset: step k of TARGET_MAX_STEPS and the best share so far.
TargetAnswer scan_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress = {});

// What one search did, for tests and benchmarks.
struct TargetSearchWork {
    std::size_t rounds = 0;       // of splitting
    std::size_t bounded = 0;      // ranges of one test point bounded
    std::size_t analyzed = 0;     // single test points analysed at single offsets
    std::size_t full_passes = 0;  // analyses of every test point at one offset
    bool scanned = false;         // the bounds did not hold and the scan answered instead
};
TargetAnswer find_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress, TargetSearchWork& work);

}  // namespace korax
