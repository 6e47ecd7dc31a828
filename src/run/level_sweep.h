// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A selection analysed under a series of level changes: the sweep table, and
// the scan for the least change that meets a target.

#include <span>
#include <vector>

#include "report/level_sweep_table.h"
#include "run/level_change.h"
#include "run/progress.h"

namespace korax {

// One analysis per offset, in the given order. `progress` hears after each
// offset: done of offsets.size().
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

// The first offset of the scan at which the target is met. The scan does not
// bisect: a louder signal also raises masking, so the share can fall again.
// `progress` hears after each offset: step k of TARGET_MAX_STEPS (offset 0 is
// step 0) and the best share of all offsets looked at so far.
TargetAnswer find_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress = {});

}  // namespace korax
