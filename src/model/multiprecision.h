// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// log10 x and 10^x correctly rounded by fixed-point evaluation in many 64-bit
// words with a proven bound on the error, the precision raised until the
// bound decides the rounding (Ziv's strategy); it ends for every argument, as
// neither function's exact value lies halfway between two doubles but 10^23,
// which is answered from its decimal. Some microseconds a call: the way out
// for the arguments that rounded_math.h's fast evaluations leave open.

namespace korax::detail {

// x positive and finite.
double log10_multiprecision(double x);

// x finite with |x| >= 2^-57 (nearer 0, 10^x rounds to 1).
double exp10_multiprecision(double x);

}  // namespace korax::detail
