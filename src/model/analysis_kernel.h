// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fast analysis of test points. What depends only on the settings is
// computed once per settings copy; the 98 transmission indices of a test point
// are computed band-parallel with AVX2 where the processor has it, calling
// log10 only for the indices that are not clamped. Every result is bit for bit
// that of analyze_test_point_reference; processors without AVX2 run that one.

#include <span>

#include "model/analysis.h"

namespace korax {

// The settings-only values of the analysis, and the settings they came from.
struct SettingsTerms {
    explicit SettingsTerms(const AnalysisSettings& settings);

    AnalysisSettings settings;
    double crest_db = 0.0;
    BandValues noise_intensity{};
    BandValues threshold_intensity{};  // 0 while the hearing threshold is off
};

// The terms of `settings`, kept per thread and computed again only when the
// settings no longer compare equal to the last ones. A noise level of -0.0
// may reuse terms of +0.0: both give the same intensity to the last bit.
const SettingsTerms& settings_terms(const AnalysisSettings& settings);

TestPointResult analyze_with_terms(const TestPointBlock& block, const SettingsTerms& terms);

// blocks[i] into results[i]; `results` is at least as long as `blocks`.
void analyze_batch(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                   std::span<TestPointResult> results);

// Whether analyze_with_terms runs the vector path on this processor.
bool vector_kernel_available();

}  // namespace korax
