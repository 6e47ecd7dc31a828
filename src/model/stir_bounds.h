// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bounds of a test point's STIr over a whole range of level changes at once,
// for the search for the least change that meets a target: a range that lies
// wholly below (or at and above) the target settles every offset in it without
// analysing one.
//
// The STIr itself need not be monotonic in a change (a louder signal also
// raises the masking), but each part of a band's correction factor is: the
// signal, noise and masking intensities and the masking factor each move one
// way with a shift, so the factor has bounds taken from the two ends of the
// range. A band's MTI rises with its correction factor, and the STIr is bounded
// from the seven MTI ranges by taking every weight's worst case.

#include "model/analysis.h"
#include "model/measurement.h"
#include "model/settings.h"

namespace korax {

// dB added to every band's measured SPL (the signal) and to every noise level,
// each anywhere within [low, high].
struct LevelShifts {
    double signal_low_db = 0.0, signal_high_db = 0.0;
    double noise_low_db = 0.0, noise_high_db = 0.0;
};

struct StirRange {
    double low = 0.0;
    double high = 0.0;
};

// Everything the bounds take from the settings, once for all test points.
struct StirBoundTerms {
    explicit StirBoundTerms(const AnalysisSettings& settings);

    AnalysisSettings settings;
    BandValues noise_intensity{};      // at no shift
    BandValues threshold_intensity{};  // 0 while the hearing threshold is off
    bool bounded = true;               // false for noise levels no bound is kept for
};

// A range that holds every STIr the analysis gives `block` under the settings
// of `terms` with both levels shifted by any amounts within `shifts`: the
// kernel's on either path and the straight formulas', with room to spare for
// their rounding. Where it keeps no bound (levels beyond +-300 dB, infinite
// ones) it is -inf..+inf. An empty level (NaN) is bounded as the analysis
// takes it: its band and, with masking, the band above count an MTI of 1.
StirRange stir_range(const TestPointBlock& block, const StirBoundTerms& terms, const LevelShifts& shifts);

}  // namespace korax
