#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times several commands side by side: repetition after repetition, each
command once per repetition in turn, so that a noisy machine slows them all
alike. Prints the median wall time and the median peak memory of each as a
Markdown table row.

    bench/side_by_side.py --repetitions 5 --label 1M [--ratio 2/1] [--load] -- "cmd one" "cmd two" ...

--ratio I/J adds how many times as long command I took as command J (medians,
counted from 1), --load the load average (one minute) before and after the
run. Standard output of the commands is discarded, standard error shown only
for a command that fails, which stops the run.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command):
    with open(os.devnull, "wb") as devnull, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        process = subprocess.Popen(shlex.split(command), stdout=devnull, stderr=errors)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            errors.seek(0)
            sys.stderr.buffer.write(errors.read())
            sys.exit(f"side_by_side.py: failed: {command}")
    return elapsed, usage.ru_maxrss / 1024.0  # ru_maxrss is in KiB on Linux


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--label", default="")
    parser.add_argument("--ratio", metavar="I/J")
    parser.add_argument("--load", action="store_true")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    load_before = os.getloadavg()[0]
    times = {c: [] for c in args.commands}
    memory = {c: [] for c in args.commands}
    for _ in range(args.repetitions):
        for command in args.commands:
            elapsed, rss = run_once(command)
            times[command].append(elapsed)
            memory[command].append(rss)
    cells = []
    for command in args.commands:
        cells.append(f"{statistics.median(times[command]):.3f} s, {statistics.median(memory[command]):.0f} MiB")
    if args.ratio:
        i, j = (args.commands[int(k) - 1] for k in args.ratio.split("/"))
        cells.append(f"{statistics.median(times[i]) / statistics.median(times[j]):.2f}x")
    if args.load:
        cells.append(f"{load_before:.1f} / {os.getloadavg()[0]:.1f}")
    print(f"| {args.label} | " + " | ".join(cells) + " |")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
