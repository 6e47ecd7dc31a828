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
    double S125 = 0.0, S250 = 0.0, S500 = 0.0, S1k = 0.0, S2k = 0.0, S4k = 0.0, S8k = 0.0;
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
