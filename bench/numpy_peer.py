#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The same pipeline as `korax-cli FILE...` written as a user would in numpy:
read the rows, analyse every test point (vectorised over test points), and
print the summary numbers of all test points and of the best 90 % by STIr.
It is the yardstick korax-cli's speed is compared with (bench/run_benchmarks.sh).

    bench/numpy_peer.py [--crest-factor 12] FILE...

Default settings as korax-cli's: crest factor 12 dB, speech spectrum, masking,
hearing threshold and the default noise levels.
"""
import argparse

import numpy as np

FMOD = np.array([0.63, 0.8, 1, 1.25, 1.6, 2, 2.5, 3.15, 4, 5, 6.3, 8, 10, 12.5])
LRS = np.array([46.0, 27.0, 12.0, 6.5, 7.5, 8.0, 12.0])
ALPHA = np.array([0.085, 0.127, 0.23, 0.233, 0.309, 0.224, 0.173])
BETA = np.array([0.085, 0.078, 0.065, 0.011, 0.047, 0.095])
A_WEIGHTING = np.array([-16.1, -8.6, -3.2, 0.0, 1.2, 1.0, -1.1])
SPEECH = np.array([-2.5, 0.5, 0.0, -6.0, -12.0, -18.0, -24.0])
NOISE = np.array([60.0, 62.0, 65.0, 60.0, 55.0, 50.0, 42.0])
REF = 93.98


def read_rows(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    # One parse of the whole text: commas and line feeds both separate numbers.
    flat = np.fromstring(data.replace(b"\r\n", b",").replace(b"\n", b","), dtype=np.float64, sep=",")
    rows = flat.reshape(-1, 3)
    usable = rows.shape[0] // 7 * 7
    return rows[:usable, 1].reshape(-1, 7), rows[:usable, 2].reshape(-1, 7)


def intensity(level):
    return np.power(10.0, (level - REF) / 10.0)


def level(i):
    return 10.0 * np.log10(i) + REF


def transform_mti(raw):
    c = np.where(raw < 0.95, raw, 0.95)
    c = np.where(c > 0.05, c, 0.05)
    p = np.power(10.0, 3.0 * (c - 0.5))
    t = np.where((c >= 0.4995) & (c <= 0.5005), 0.5, p / (p + 1.0))
    s = np.sqrt(1.0 - t * t) / t / 1.278
    return 0.00414062467 * s * s * s - 0.04009697581 * s * s + 1.14553203124 * s


def calc_fmask(l):
    return np.where(l <= 63.0, np.power(10.0, (0.5 * l - 65.0) / 10.0),
                    np.where(l <= 67.0, np.power(10.0, (1.8 * l - 146.9) / 10.0),
                             np.where(l <= 100.0, np.power(10.0, (0.5 * l - 59.8) / 10.0), 0.1)))


def analyse(raw, spl, crest):
    spls = spl - crest + SPEECH
    i_s = intensity(spls)
    i_n = intensity(NOISE)
    i_rs = intensity(LRS)
    mask = np.zeros_like(i_s)
    mask[:, 1:] = calc_fmask(level(i_s[:, 1:] + i_n[1:])) * (i_s[:, :-1] + i_n[:-1])
    corr = i_s / (i_s + i_n + i_rs + mask)
    base = transform_mti(raw)
    mti = np.zeros_like(base)
    for f in FMOD:
        x = 2.0 * np.pi * f * base / 13.8
        m = np.minimum(1.0, 1.0 / np.sqrt(1.0 + x * x)) * corr
        with np.errstate(divide="ignore", invalid="ignore"):
            snr = 10.0 * np.log10(m / (1.0 - m))
        snr = np.where(m < 1.0, snr, 100.0)
        mti += np.clip((snr + 15.0) / 30.0, 0.0, 1.0)
    mti /= len(FMOD)
    sti = mti @ ALPHA - np.sqrt(mti[:, :-1] * mti[:, 1:]) @ BETA
    z = level(i_s.sum(axis=1))
    a = level(intensity(spls + A_WEIGHTING).sum(axis=1))
    return spls, mti, sti, z, a


def summary(title, spls, mti, sti, z, a):
    print(title)
    print(f"Testpoints: {len(sti)}")
    print("Signal level in dB (mean):", " ".join(f"{v:6.1f}" for v in spls.mean(axis=0)))
    print(f"Min/Max/Mean = {z.min():5.1f} {z.max():5.1f} {z.mean():5.1f} dB(Z) / "
          f"{a.min():5.1f} {a.max():5.1f} {a.mean():5.1f} dB(A)")
    print(f"STIr Min/Max/Mean = {sti.min():5.3f} {sti.max():5.3f} {sti.mean():5.3f} (SD={sti.std():5.3f})")
    for t in (0.4, 0.45, 0.5):
        print(f"STIr >= {t:.2f}: {np.mean(sti >= t) * 100.0:.1f}%")
    print("MTI (mean):", " ".join(f"{v:6.3f}" for v in mti.mean(axis=0)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--crest-factor", type=float, default=12.0)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    parts = [read_rows(p) for p in args.files]
    raw = np.concatenate([p[0] for p in parts])
    spl = np.concatenate([p[1] for p in parts])
    spls, mti, sti, z, a = analyse(raw, spl, args.crest_factor - 3.0)
    summary("All testpoints", spls, mti, sti, z, a)
    order = np.argsort(sti, kind="stable")
    keep = np.sort(order[len(sti) // 10:])
    summary("Best 90% of STIr", spls[keep], mti[keep], sti[keep], z[keep], a[keep])


if __name__ == "__main__":
    main()
