#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes analysis_kernel_log10_table.h: the table of the kernel's vector log.

An argument m in [0.5, 2) is looked up by its exponent's last bit and the top
eight bits of its fraction (512 intervals, 1/512 wide below 1, 1/256 above).
Each entry holds `invc`, a multiple of 2^-7 (2^-8 above 1.4, 2^-6 below 0.7)
near the inverse of the interval's centre, and -ln(invc) as a sum hi + lo of
two doubles. Then r = m * invc - 1 is a double exactly (|r| < 2^-7 with no more
than 53 bits between its leading bit and m's last bit times invc's), and
ln m = -ln(invc) + ln(1 + r).

    python3 src/model/analysis_kernel_log10_table.py > src/model/analysis_kernel_log10_table.h
"""
from fractions import Fraction

import mpmath

mpmath.mp.prec = 200


def interval(j):
    if j < 256:
        return Fraction(1, 2) + Fraction(j, 512), Fraction(1, 512)
    return 1 + Fraction(j - 256, 256), Fraction(1, 256)


def main():
    rows = []
    for j in range(512):
        low, width = interval(j)
        centre = low + width / 2
        # invc's grid scales with the power of two that brings m near 1.
        scale = 2 if centre >= Fraction(14, 10) else Fraction(1, 2) if centre < Fraction(7, 10) else 1
        grid = Fraction(1, 128) / scale
        invc = round(1 / centre / grid) * grid
        # m * invc - 1 exactly a double: m's last bit is 2^-53 (below 1) or 2^-52,
        # so the product's last bit is that times invc's grid; the leading bit of
        # |r| must leave no more than 53 bits.
        last_bit = (Fraction(1, 2**53) if low < 1 else Fraction(1, 2**52)) * grid
        for m in (low, low + width - last_bit / grid):
            r = abs(m * invc - 1)
            assert r < Fraction(1, 128), (j, float(r))
            assert r == 0 or r / last_bit < 2**53, (j, float(r))
        c = -mpmath.log(mpmath.mpf(invc.numerator) / invc.denominator)
        hi = float(c)
        lo = float(c - mpmath.mpf(hi))
        rows.append((float(invc), hi, lo))
    print("// SPDX-License-Identifier: GPL-3.0-or-later")
    print("// Written by analysis_kernel_log10_table.py: {invc, -ln(invc) high, low} for")
    print("// each of the 512 intervals of [0.5, 2) (see there).")
    print("#pragma once")
    print()
    print("#include <array>")
    print()
    print("namespace korax::detail {")
    print()
    print("// A vector load each; the fourth double is padding.")
    print("struct alignas(32) LogTableEntry {")
    print("    double invc, neg_log_hi, neg_log_lo, unused = 0.0;")
    print("};")
    print()
    print("inline constexpr std::array<LogTableEntry, 512> LOG_TABLE = {{")
    for invc, hi, lo in rows:
        print(f"    {{{invc.hex()}, {hi.hex()}, {lo.hex()}}},")
    print("}};")
    print()
    print("}  // namespace korax::detail")


if __name__ == "__main__":
    main()
