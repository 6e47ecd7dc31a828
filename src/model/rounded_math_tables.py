#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes rounded_math_tables.h: the tables of the correctly rounded log10 and
10^x (rounded_math.h).

log10: an argument m in [0.5, 2) is looked up by its exponent's last bit and
the top eight bits of its fraction (512 intervals, 1/512 wide below 1, 1/256
above). Each entry holds `invc`, a multiple of 2^-7 (2^-8 above 1.4, 2^-6 below
0.7) near the inverse of the interval's centre, and -log10(invc) as a sum hi +
lo of two doubles. Then r = m * invc - 1 is a double exactly (|r| < 2^-7 with
no more than 53 bits between its leading bit and m's last bit times invc's),
and log10 m = -log10(invc) + log10(1 + r). invc has at most 9 significant bits,
so that m * invc is exact in two products once m is split in halves of 26 and
27 bits. The intervals next to 1 have invc = 1; elsewhere |log10 invc| is
more than 1.9 times any |log10(1 + r)| of its interval.

10^x: 2^(j/128) for j = 0..127 as hi + lo.

    python3 src/model/rounded_math_tables.py > src/model/rounded_math_tables.h
"""
from fractions import Fraction

import mpmath

mpmath.mp.prec = 256


def interval(j):
    if j < 256:
        return Fraction(1, 2) + Fraction(j, 512), Fraction(1, 512)
    return 1 + Fraction(j - 256, 256), Fraction(1, 256)


def split(value):
    hi = float(value)
    lo = float(value - mpmath.mpf(hi))
    return hi, lo


def log_rows():
    rows = []
    for j in range(512):
        low, width = interval(j)
        centre = low + width / 2
        # invc's grid scales with the power of two that brings m near 1.
        scale = 2 if centre >= Fraction(14, 10) else Fraction(1, 2) if centre < Fraction(7, 10) else 1
        grid = Fraction(1, 128) / scale
        invc = round(1 / centre / grid) * grid
        assert invc.denominator <= 256 and invc.numerator < 512, j
        # m * invc - 1 exactly a double: m's last bit is 2^-53 (below 1) or 2^-52,
        # so the product's last bit is that times invc's grid; the leading bit of
        # |r| must leave no more than 53 bits.
        last_bit = (Fraction(1, 2**53) if low < 1 else Fraction(1, 2**52)) * grid
        for m in (low, low + width - last_bit / grid):
            r = abs(m * invc - 1)
            assert r < Fraction(1, 128), (j, float(r))
            assert r == 0 or r / last_bit < 2**53, (j, float(r))
        if low <= 1 < low + width or low + width == 1:
            assert invc == 1, j
        c = -mpmath.log10(mpmath.mpf(invc.numerator) / invc.denominator)
        # The evaluation adds log10(1 + r) to c with a fast sum: c is 0 or the larger.
        if invc != 1:
            for m in (low, low + width):
                assert abs(c) > 1.9 * abs(mpmath.log10(mpmath.mpf((m * invc).numerator) / (m * invc).denominator)), j
        rows.append((float(invc),) + split(c))
    return rows


def main():
    print("// SPDX-License-Identifier: GPL-3.0-or-later")
    print("// Written by rounded_math_tables.py (see there).")
    print("#pragma once")
    print()
    print("#include <array>")
    print()
    print("namespace korax::detail {")
    print()
    print("// {invc, -log10(invc) high, low} for each of the 512 intervals of [0.5, 2);")
    print("// a vector load each, the fourth double is padding.")
    print("struct alignas(32) Log10TableEntry {")
    print("    double invc, neg_log10_hi, neg_log10_lo, unused = 0.0;")
    print("};")
    print()
    print("inline constexpr std::array<Log10TableEntry, 512> LOG10_TABLE = {{")
    for invc, hi, lo in log_rows():
        print(f"    {{{invc.hex()}, {hi.hex()}, {lo.hex()}}},")
    print("}};")
    print()
    print("// 2^(j/128) as hi + lo.")
    print("struct Exp2TableEntry {")
    print("    double hi, lo;")
    print("};")
    print()
    print("inline constexpr std::array<Exp2TableEntry, 128> EXP2_TABLE = {{")
    for j in range(128):
        hi, lo = split(mpmath.power(2, mpmath.mpf(j) / 128))
        print(f"    {{{hi.hex()}, {lo.hex()}}},")
    print("}};")
    print()
    print("}  // namespace korax::detail")


if __name__ == "__main__":
    main()
