// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis of one test point written straight from the formulas, one libm
// call per quantity. It is the yardstick the fast kernel is tested against bit
// for bit, and what runs on processors the kernel has no path for. The pieces
// below it are shared with the kernel, so that each formula is written once.

#include "model/analysis.h"

namespace korax {

TestPointResult analyze_test_point_reference(const TestPointBlock& block, const AnalysisSettings& settings);

// The modulation transfer formula uses 13.8, not 6 ln 10 = 13.8155.
inline constexpr double MTF_CONSTANT = 13.8;

// Beyond these ratios m / (1 - m) the transmission index is clamped whatever
// log10 gives, so it is not computed: 10 log10(0.0316) < -15 dB and
// 10 log10(31.7) > +15 dB.
inline constexpr double TI_RATIO_LOW = 0.0316;
inline constexpr double TI_RATIO_HIGH = 31.7;

// STIr from the seven band MTIs: male weights less the redundancy of neighbours.
double weighted_sti(const BandValues& mti);

}  // namespace korax
