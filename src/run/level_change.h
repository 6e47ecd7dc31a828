// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "What would it take?": a selection analysed again as if the speech source were
// louder (or softer), or the background noise quieter (or louder), by a number
// of dB in every band. Only the levels move; the measured modulation data stays,
// and masking and hearing threshold react to the new levels as they would in a
// new measurement.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/analysis.h"
#include "model/analysis_kernel.h"
#include "model/measurement.h"
#include "model/settings.h"

namespace korax {

enum class LevelChangeKind {
    signal,  // offset added to every band's measured SPL
    noise,   // offset added to every band's noise level
};

// "signal" or "noise", as the command line spells them.
std::string_view level_change_name(LevelChangeKind kind);
std::optional<LevelChangeKind> level_change_kind(std::string_view name);

// Whether `kind` can change anything under `settings`: excluded noise stays at
// its fixed input level, so a noise change has nothing to act on.
bool level_change_applies(LevelChangeKind kind, const RunSettings& settings);

// What one test point's analysis under one offset takes from the settings.
struct LevelChangeTerms {
    double offset_db = 0.0;
    SettingsTerms terms;  // with the noise levels moved, for a noise change
};

// The blocks of one selection analysed under one level change after another.
// The blocks are read once and kept by the caller; a signal change works on a
// scratch copy of them that is reused from one offset to the next, or on a
// copy of one test point at a time where only the STIr is kept.
class LevelChangeAnalysis {
public:
    // Throws std::invalid_argument when `kind` does not apply to `settings`.
    // Each analysis runs on batch_threads(jobs) threads (run/parallel_batch.h).
    LevelChangeAnalysis(std::span<const TestPointBlock> blocks, const RunSettings& settings,
                        LevelChangeKind kind, unsigned jobs = 1);

    // Every test point's result with `offset_db` added to the chosen levels. An
    // offset of 0 (or -0) is today's analysis to the last bit: nothing is added.
    // The STIr of each test point at offset 0 is kept (8 bytes a test point), so
    // that a sweep or a search that comes back to offset 0 takes it from here.
    std::vector<TestPointResult> analyze(double offset_db);

    // stir[i] = analyse(offset_db)[i].STIr to the bit, without the rest of the
    // results; `stir` holds size() values.
    void analyze_stir(double offset_db, std::span<double> stir);

    // Test point i alone: terms(offset_db) once, then stir_at(i, those terms)
    // is analyse(offset_db)[i].STIr to the bit. From any thread.
    LevelChangeTerms terms(double offset_db) const;
    double stir_at(std::size_t i, const LevelChangeTerms& terms) const;

    std::size_t size() const { return blocks_.size(); }
    LevelChangeKind kind() const { return kind_; }
    std::span<const TestPointBlock> blocks() const { return blocks_; }
    const AnalysisSettings& settings() const { return settings_; }
    unsigned jobs() const { return jobs_; }

private:
    std::span<const TestPointBlock> blocks_;
    AnalysisSettings settings_;
    LevelChangeKind kind_;
    unsigned jobs_;
    std::vector<TestPointBlock> shifted_;
    std::vector<double> stir_at_zero_;  // empty until offset 0 is analysed
};

}  // namespace korax
