// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/level_change.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "run/analysis_loop.h"
#include "run/parallel_batch.h"
#include "threads/thread_policy.h"

namespace korax {

// Recomputes a run's results with the signal or the noise levels shifted by an offset in dB,
// leaving the caller's test points unchanged. A noise shift goes into a copy of the settings, a
// signal shift into copies of the test points. Full results come from analyze, the STIr values
// alone from analyze_stir, and single points from stir_at with terms made beforehand. The first
// two share a cache of the STIr values at offset 0, which either one fills and analyze_stir reads.
std::string_view level_change_name(LevelChangeKind kind) {
    return kind == LevelChangeKind::signal ? "signal" : "noise";
}

std::optional<LevelChangeKind> level_change_kind(std::string_view name) {
    if (name == "signal") return LevelChangeKind::signal;
    if (name == "noise") return LevelChangeKind::noise;
    return std::nullopt;
}

// A signal change applies to any settings; a noise change only where the noise is part of the
// analysis, since shifting unused levels would mean nothing.
bool level_change_applies(LevelChangeKind kind, const RunSettings& settings) {
    return kind == LevelChangeKind::signal || settings.apply_noise;
}

// Keeps a view of the blocks, not a copy, so they must outlive this object. Throws
// std::invalid_argument for a noise change when apply_noise is off.
LevelChangeAnalysis::LevelChangeAnalysis(std::span<const TestPointBlock> blocks, const RunSettings& settings,
                                         LevelChangeKind kind, unsigned jobs)
    : blocks_(blocks), settings_(settings.analysis), kind_(kind), jobs_(jobs) {
    if (!level_change_applies(kind, settings))
        throw std::invalid_argument("a noise change needs the noise included");
}

std::vector<TestPointResult> LevelChangeAnalysis::analyze(double offset_db) {
    // Adding 0.0 is not a no-op: -0.0 + 0.0 is +0.0. Offset 0 takes the
    // untouched path so that it is the ordinary analysis exactly.
    if (offset_db == 0.0) {
        std::vector<TestPointResult> results = analyze_all(blocks_, settings_, jobs_);
        // Keeps the STIr values so that a later analyze_stir at offset 0 can copy them instead of
        // analysing again.
        stir_at_zero_.resize(results.size());
        for (std::size_t i = 0; i < results.size(); ++i) stir_at_zero_[i] = results[i].STIr;
        return results;
    }

    if (kind_ == LevelChangeKind::noise) {
        AnalysisSettings changed = settings_;
        for (double& level : changed.noise_levels) level += offset_db;
        return analyze_all(blocks_, changed, jobs_);
    }

    shifted_.resize(blocks_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // Starts from the original block on each call, so offsets don't add up: a level of 70
        // gives 73 at +3 and then 75 at +5, not 78.
        shifted_[i] = blocks_[i];
        for (double& level : shifted_[i].SPL) level += offset_db;
    }
    return analyze_all(shifted_, settings_, jobs_);
}

// Works out what depends on the settings once per offset, for use with many test points. A signal
// offset doesn't alter the settings, so it is only carried along in offset_db for stir_at to
// apply.
LevelChangeTerms LevelChangeAnalysis::terms(double offset_db) const {
    AnalysisSettings changed = settings_;
    if (offset_db != 0.0 && kind_ == LevelChangeKind::noise)
        for (double& level : changed.noise_levels) level += offset_db;
    return {.offset_db = offset_db, .terms = SettingsTerms(changed)};
}

double LevelChangeAnalysis::stir_at(std::size_t i, const LevelChangeTerms& terms) const {
    // For a noise change the offset is already in the terms; adding it to the block too would
    // shift the signal as well.
    if (terms.offset_db == 0.0 || kind_ == LevelChangeKind::noise)
        return analyze_with_terms(blocks_[i], terms.terms).STIr;
    TestPointBlock shifted = blocks_[i];
    for (double& level : shifted.SPL) level += terms.offset_db;
    return analyze_with_terms(shifted, terms.terms).STIr;
}

namespace {

// Test points a thread takes at a time, as the batch analysis does, and
// analyses in one call.
constexpr std::size_t STIR_GRAIN = 2048;
constexpr std::size_t STIR_CHUNK = 64;

}  // namespace

// Writes the STIr of test point i to stir[i]; stir must have room for at least as many values as
// there are blocks.
void LevelChangeAnalysis::analyze_stir(double offset_db, std::span<double> stir) {
    // The size check tells whether the cache has been filled. With no blocks an unfilled cache
    // would match too, hence the last condition.
    if (offset_db == 0.0 && stir_at_zero_.size() == blocks_.size() && !blocks_.empty()) {
        std::copy(stir_at_zero_.begin(), stir_at_zero_.end(), stir.begin());
        return;
    }
    AnalysisSettings changed = settings_;
    if (offset_db != 0.0 && kind_ == LevelChangeKind::noise)
        for (double& level : changed.noise_levels) level += offset_db;
    const bool shift_signal = offset_db != 0.0 && kind_ == LevelChangeKind::signal;
    // Through the batch analysis, a few test points at a time into results on
    // the stack, so that no result array is written and the levels are shifted
    // in a copy that stays in the cache.
    const auto piece = [&](std::size_t begin, std::size_t end) {
        std::array<TestPointBlock, STIR_CHUNK> shifted;
        std::array<TestPointResult, STIR_CHUNK> results;
        for (std::size_t at = begin; at < end; at += STIR_CHUNK) {
            // The last chunk may be short: a piece of 150 test points is done as 64, 64 and 22.
            const std::size_t count = std::min(STIR_CHUNK, end - at);
            std::span<const TestPointBlock> blocks = blocks_.subspan(at, count);
            if (shift_signal) {
                for (std::size_t j = 0; j < count; ++j) {
                    shifted[j] = blocks[j];
                    for (double& level : shifted[j].SPL) level += offset_db;
                }
                blocks = std::span<const TestPointBlock>(shifted.data(), count);
            }
            analyze_batch(blocks, changed, results);
            // Reads only the first count results, as the rest of the array is left over in a short
            // chunk. Each piece writes its own slots of stir, so threads need no lock.
            for (std::size_t j = 0; j < count; ++j) stir[at + j] = results[j].STIr;
        }
    };
    const unsigned threads = batch_threads(jobs_);
    // One thread, or no more than one grain of test points, runs directly on the calling thread.
    if (threads <= 1 || blocks_.size() <= STIR_GRAIN) {
        piece(0, blocks_.size());
    } else {
        threads::in_arena(threads, [&] { threads::for_each_piece(blocks_.size(), STIR_GRAIN, piece); });
    }
    // Copies only as many values as there are blocks, since stir may be longer and the size check
    // above needs an exact match.
    if (offset_db == 0.0)
        stir_at_zero_.assign(stir.begin(), stir.begin() + static_cast<std::ptrdiff_t>(blocks_.size()));
}

}  // namespace korax
