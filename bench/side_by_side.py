#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times several commands side by side: repetition after repetition, each
command once per repetition in turn, so that a noisy machine slows them all
alike. Prints the median wall time and the median peak memory of each as a
Markdown table row.

    bench/side_by_side.py --repetitions 5 --label 1M -- "cmd one" "cmd two" ...

Standard output of the commands is discarded; a command that fails stops the run.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    with open(os.devnull, "wb") as devnull:
        process = subprocess.Popen(shlex.split(command), stdout=devnull)
        _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"side_by_side.py: failed: {command}")
    return elapsed, usage.ru_maxrss / 1024.0  # ru_maxrss is in KiB on Linux


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--label", default="")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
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
    print(f"| {args.label} | " + " | ".join(cells) + " |")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
