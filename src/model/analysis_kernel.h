// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fast analysis of test points. What depends only on the settings is
// computed once per settings copy, and the modulation transfer of modulation
// values and the intensities of levels seen before are remembered. It has two paths, built from the same formulas
// (analysis_formulas.h) as analyze_test_point_reference and giving its results
// bit for bit: a generic one that every build compiles, and one that computes
// the 98 transmission indices of a test point band-parallel with AVX2, taking
// log10 only for the indices that are not clamped, four at a time
// (analysis_kernel_log10.h).

#include <span>

#include "model/analysis.h"
#include "platform/code_path.h"

// Where the compiler can build AVX2 code for single functions.
#if defined(__x86_64__) && defined(__GNUC__)
#define KORAX_AVX2_KERNEL 1
#endif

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

// The path analyze_with_terms takes in this process: `vector` where this build
// has the AVX2 path, the processor runs AVX2 and KORAX_KERNEL does not ask for
// the generic path; decided at the first call.
CodePath analysis_code_path();

TestPointResult analyze_with_terms(const TestPointBlock& block, const SettingsTerms& terms);

// blocks[i] into results[i]; `results` is at least as long as `blocks`.
void analyze_batch(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                   std::span<TestPointResult> results);

namespace detail {

// The two paths behind analyze_with_terms, for tests and benchmarks to call by name.
TestPointResult analyze_with_terms_generic(const TestPointBlock& block, const SettingsTerms& terms);
#ifdef KORAX_AVX2_KERNEL
// Only where the processor runs AVX2 (cpu_has_avx2()).
TestPointResult analyze_with_terms_avx2(const TestPointBlock& block, const SettingsTerms& terms);
#endif

}  // namespace detail

}  // namespace korax
