// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// STIr of one test point (octave-band method, male weighting, redundancy correction).

#include <vector>

#include "model/bands.h"
#include "model/measurement.h"
#include "model/settings.h"

namespace korax {

struct TestPointResult {
    BandValues SPLs{};     // corrected band levels, dB
    BandValues MTI_unw{};  // per band, before weighting
    double STIr = 0.0;     // neither clamped nor rounded
    double Z = 0.0;        // dB(Z) of SPLs
    double A = 0.0;        // dB(A) of SPLs

    // The band levels by their names; SPLs holds them once, so that a result,
    // of which a run holds one per test point, carries no copies of them.
    double S125() const { return SPLs[0]; }
    double S250() const { return SPLs[1]; }
    double S500() const { return SPLs[2]; }
    double S1k() const { return SPLs[3]; }
    double S2k() const { return SPLs[4]; }
    double S4k() const { return SPLs[5]; }
    double S8k() const { return SPLs[6]; }
};

// Equivalent decay time in seconds for a raw modulation value.
double transform_mti(double raw);

// Masking factor (ratio of intensities) for a combined band level in dB.
double calc_fmask(double level_db);

// The analysis of one test point; never throws.
TestPointResult analyze_test_point(const TestPointBlock& block, const AnalysisSettings& settings);

// Appends the analysis of `block` to `results`.
void _analyze_block(const TestPointBlock& block, const AnalysisSettings& settings,
                    std::vector<TestPointResult>& results);

}  // namespace korax
