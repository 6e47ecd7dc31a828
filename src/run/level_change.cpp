// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/level_change.h"

#include <stdexcept>

#include "run/analysis_loop.h"

namespace korax {

std::string_view level_change_name(LevelChangeKind kind) {
    return kind == LevelChangeKind::signal ? "signal" : "noise";
}

std::optional<LevelChangeKind> level_change_kind(std::string_view name) {
    if (name == "signal") return LevelChangeKind::signal;
    if (name == "noise") return LevelChangeKind::noise;
    return std::nullopt;
}

bool level_change_applies(LevelChangeKind kind, const RunSettings& settings) {
    return kind == LevelChangeKind::signal || settings.apply_noise;
}

LevelChangeAnalysis::LevelChangeAnalysis(std::span<const TestPointBlock> blocks, const RunSettings& settings,
                                         LevelChangeKind kind, unsigned jobs)
    : blocks_(blocks), settings_(settings.analysis), kind_(kind), jobs_(jobs) {
    if (!level_change_applies(kind, settings))
        throw std::invalid_argument("a noise change needs the noise included");
}

std::vector<TestPointResult> LevelChangeAnalysis::analyse(double offset_db) {
    // Adding 0.0 is not a no-op: -0.0 + 0.0 is +0.0. Offset 0 takes the
    // untouched path so that it is the ordinary analysis exactly.
    if (offset_db == 0.0) return analyze_all(blocks_, settings_, jobs_);

    if (kind_ == LevelChangeKind::noise) {
        AnalysisSettings changed = settings_;
        for (double& level : changed.noise_levels) level += offset_db;
        return analyze_all(blocks_, changed, jobs_);
    }

    shifted_.resize(blocks_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        shifted_[i] = blocks_[i];
        for (double& level : shifted_[i].SPL) level += offset_db;
    }
    return analyze_all(shifted_, settings_, jobs_);
}

}  // namespace korax
