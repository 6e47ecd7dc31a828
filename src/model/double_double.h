// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sums and products of doubles kept exactly as two doubles, hi + lo, with
// round-to-nearest arithmetic and no fused operations (the model's sources are
// built with -ffp-contract=off), so that any IEEE machine gives the same bits.

namespace korax::detail {

struct DoubleDouble {
    double hi, lo;
};

// a + b exactly, for any a and b.
inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double b_part = s - a;
    const double a_part = s - b_part;
    return {s, (a - a_part) + (b - b_part)};
}

// a + b exactly, where |a| >= |b| or a is 0.
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as hi + lo with hi of 26 significant bits and lo of 27 (Veltkamp), for
// |a| below 2^995.
inline DoubleDouble split(double a) {
    constexpr double SPLITTER = 0x1p27 + 1.0;
    const double t = SPLITTER * a;
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker), with b already split; neither product may overflow
// or leave the normal range.
inline DoubleDouble two_product(double a, DoubleDouble b_split) {
    const double p = a * (b_split.hi + b_split.lo);
    const DoubleDouble a_split = split(a);
    const double error = ((a_split.hi * b_split.hi - p) + a_split.hi * b_split.lo + a_split.lo * b_split.hi) +
                         a_split.lo * b_split.lo;
    return {p, error};
}

inline DoubleDouble two_product(double a, double b) { return two_product(a, split(b)); }

}  // namespace korax::detail
