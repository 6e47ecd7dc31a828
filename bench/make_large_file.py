#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a large measurement file for timing runs: N test points of seven rows
"key,mti_raw,SPL" with CR LF line ends, as the measurement program exports them.

    bench/make_large_file.py 1000000 /tmp/korax-1m.csv [--spread room] [--seed 1]

Spread "uniform" (the default) draws every modulation value from 0.05..0.95 and
every level from 35..85 dB SPL, as bench_read's text does: about 38 of the 98
transmission indices of a test point then need a logarithm. Spread "room"
follows a room of many seats (per test point a clarity and a level, per band an
offset and a little scatter): nearly every band then lies within 15 dB of the
default noise, and about 92 of the 98 need one. The same arguments always give
the same bytes.
"""
import argparse
import random

# Speech-like source spectrum, dB SPL per band 125 Hz .. 8 kHz.
SOURCE_SPECTRUM = [72.0, 76.0, 79.0, 77.0, 73.0, 67.0, 59.0]
# Reverberation is longest in the low bands: modulation is lost there first.
BAND_MTI_OFFSET = [-0.10, -0.06, -0.02, 0.0, 0.02, 0.03, 0.02]

ROWS_PER_CHUNK = 70000  # rows joined before each write


def uniform_points(count, rng):
    for _ in range(count):
        yield [(rng.uniform(0.05, 0.95), rng.uniform(35.0, 85.0)) for _ in range(7)]


def room_points(count, rng):
    for _ in range(count):
        clarity = rng.uniform(0.30, 0.85)
        gain = rng.uniform(-5.0, 30.0)
        yield [(min(max(clarity + BAND_MTI_OFFSET[band] + rng.gauss(0.0, 0.02), 0.0), 1.0),
                SOURCE_SPECTRUM[band] + gain + rng.gauss(0.0, 1.0)) for band in range(7)]


def rows(points):
    key = 1
    for point in points:
        for raw, spl in point:
            yield f"{key},{raw:.3f},{spl:.1f}\r\n"
            key += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("test_points", type=int)
    parser.add_argument("path")
    parser.add_argument("--spread", choices=("uniform", "room"), default="uniform")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    points = (uniform_points if args.spread == "uniform" else room_points)(args.test_points, rng)
    with open(args.path, "w", encoding="ascii", newline="") as out:
        chunk = []
        for row in rows(points):
            chunk.append(row)
            if len(chunk) == ROWS_PER_CHUNK:
                out.write("".join(chunk))
                chunk.clear()
        out.write("".join(chunk))


if __name__ == "__main__":
    main()
