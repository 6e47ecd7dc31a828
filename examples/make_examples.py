#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the example measurement files: plausible speech-intelligibility
measurements of a lecture hall (60 test points) and a meeting room (8).

Each test point is seven rows "key,mti_raw,SPL", one per octave band from
125 Hz to 8 kHz. Run from anywhere; the files land beside this script.
"""
import math
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Speech-like source spectrum at 1 m, dB SPL per band 125 Hz .. 8 kHz.
SOURCE_SPECTRUM = [72.0, 76.0, 79.0, 77.0, 73.0, 67.0, 59.0]
# Reverberation is longest in the low bands: modulation is lost there first.
BAND_MTI_OFFSET = [-0.10, -0.06, -0.02, 0.0, 0.02, 0.03, 0.02]


def test_point(rng, distance_m, critical_distance_m, clarity, gain_db):
    rows = []
    direct = -20.0 * math.log10(max(distance_m, 1.0))
    reverberant = -20.0 * math.log10(critical_distance_m)
    level_drop = 10.0 * math.log10(10 ** (direct / 10.0) + 10 ** (reverberant / 10.0))
    ratio = 10 ** ((direct - reverberant) / 10.0)
    for band in range(7):
        raw = clarity + BAND_MTI_OFFSET[band] + 0.25 * ratio / (1.0 + ratio) + rng.gauss(0.0, 0.015)
        raw = min(max(raw, 0.05), 0.95)
        spl = SOURCE_SPECTRUM[band] + gain_db + level_drop + rng.gauss(0.0, 0.8)
        rows.append((raw, spl))
    return rows


def write(name, points):
    lines = []
    key = 1
    for rows in points:
        for raw, spl in rows:
            lines.append(f"{key},{raw:.3f},{spl:.1f}")
            key += 1
    (HERE / name).write_text("\n".join(lines) + "\n", encoding="ascii")


def main():
    rng = random.Random(20261220)
    hall = []
    for row in range(10):           # rows of seats, 3 m to 25 m from the lectern
        for seat in range(6):       # seats across the hall
            distance = 3.0 + row * 2.4 + abs(seat - 2.5) * 0.8
            hall.append(test_point(rng, distance, 4.5, 0.52, 27.0 - 0.4 * row))
    write("lecture_hall.csv", hall)

    room = [test_point(rng, 1.5 + i * 0.6, 2.5, 0.64, 20.0) for i in range(8)]
    write("meeting_room.csv", room)


if __name__ == "__main__":
    main()
