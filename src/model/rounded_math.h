// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// log10 and 10^x correctly rounded: the double nearest to the exact value
// (ties cannot occur but for 10^23, which goes to the even neighbour as 1e23
// is read). That is the one result every platform, C library and code path
// can agree on, so the analysis takes its logarithms and powers of ten from
// here and never from the C library.
//
// Each is evaluated first in double-double arithmetic with a known bound on
// its error; where the bound leaves the rounding open (about once in a few
// million arguments), a multi-precision evaluation (multiprecision.h) decides.
// Special arguments give what the C library gives: log10 of 0 is -inf, of a
// negative number NaN, of +inf +inf; 10^x overflows to +inf and underflows
// through the subnormals to +0; NaN stays NaN.

namespace korax {

double rounded_log10(double x);

// 10^x, which is pow(10, x) correctly rounded.
double rounded_exp10(double x);

namespace detail {

// The fast evaluations alone: hi + lo within the bound *_ERROR of the exact
// value, relative to |hi|; false where the argument is not one they take (not
// a positive finite double, or 10^x out of the normal range).
bool log10_double_double(double x, double& hi, double& lo);
bool exp10_double_double(double x, double& hi, double& lo);
inline constexpr double LOG10_ERROR = 0x1p-75;
inline constexpr double EXP10_ERROR = 0x1p-75;

// Whether every value within error * |hi| of hi + lo rounds to hi.
inline bool rounds_to_hi(double hi, double lo, double error) {
    const double room = error * (hi < 0 ? -hi : hi);
    return hi + (lo + room) == hi && hi + (lo - room) == hi;
}

}  // namespace detail

}  // namespace korax
