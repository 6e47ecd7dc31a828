// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// log10 x and 10^x correctly rounded by fixed-point evaluation in many 64-bit
// words with a proven bound on the error, the precision raised until the
// bound decides the rounding (Ziv's strategy); it ends for every argument, as
// neither function's exact value lies halfway between two doubles but 10^23,
// which is answered from its decimal. Some microseconds a call: the way out
// for the arguments that rounded_math.h's fast evaluations leave open.

#include <array>
#include <cstddef>
#include <span>

namespace korax::detail {

// The precisions tried, in 64-bit words of fraction: 192 bits first, 1280 at
// most; the last one answers with the nearest double. Tests start lower to see
// the precision raised.
inline constexpr std::array<std::size_t, 4> PRECISIONS = {3, 6, 12, 20};
inline constexpr std::size_t MAX_PRECISION = 20;

// x positive and finite.
double log10_multiprecision(double x, std::span<const std::size_t> precisions = PRECISIONS);

// x finite with |x| >= 2^-57 (nearer 0, 10^x rounds to 1).
double exp10_multiprecision(double x, std::span<const std::size_t> precisions = PRECISIONS);

}  // namespace korax::detail
