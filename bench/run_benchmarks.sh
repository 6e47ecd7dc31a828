#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every performance figure of the README in one command:
#
#   bench/run_benchmarks.sh [DIR]
#
# builds the release preset, runs the Google Benchmarks (medians of 5), then
# times korax-cli with --jobs 1 and with all cores beside the numpy peer
# (bench/numpy_peer.py) on generated files of 10k, 100k, 1M and 10M test points
# in DIR (default $TMPDIR/korax-bench; about 1.6 GB), repetitions alternating
# between the commands, medians of wall time and peak memory; then --jobs 2
# beside --jobs 1 on two cores, and last the window's run on the 1M file. KORAX_BENCH_REPETITIONS sets the repetitions (default 5;
# 10M gets at most 3). The peer is not run on 10M: it would need about 9 GB.
set -eu
cd "$(dirname "$0")/.."
DIR=${1:-${TMPDIR:-/tmp}/korax-bench}
REPS=${KORAX_BENCH_REPETITIONS:-5}

scripts/deps
# Only the comparison needs numpy; KORAX itself does not.
if ! /usr/bin/python3 -c "import numpy" 2>/dev/null; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get install -y -qq --no-install-recommends python3-numpy
fi

cmake --preset release >/dev/null
cmake --build --preset release -j 4
mkdir -p "$DIR"

for b in bench_analysis bench_read bench_report bench_test_points_window; do
    build/release/bench/$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>&1 |
        grep -E "^Run on|_median"
done

CLI=build/release/src/cli/korax-cli
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo
echo "| test points | korax-cli --jobs 1 | korax-cli, $(nproc) threads | numpy peer |"
echo "|---|---|---|---|"
for n in 10000 100000 1000000 10000000; do
    file="$DIR/korax-$n.csv"
    [ -f "$file" ] || /usr/bin/python3 bench/make_large_file.py "$n" "$file"
    if [ "$n" -le 1000000 ]; then
        /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label "$n" -- \
            "$CLI --jobs 1 $file" "$CLI $file" "/usr/bin/python3 bench/numpy_peer.py $file"
    else
        /usr/bin/python3 bench/side_by_side.py --repetitions "$((REPS < 3 ? REPS : 3))" --label "$n" -- \
            "$CLI --jobs 1 $file" "$CLI $file" | sed 's/ |$/ | - |/'
    fi
done

# Two cores: the same file on CPUs 0 and 1 alone, --jobs 2 beside --jobs 1.
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
    echo
    echo "| on 2 cores (taskset -c 0,1) | korax-cli --jobs 1 | korax-cli --jobs 2 |"
    echo "|---|---|---|"
    /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label 1000000 -- \
        "taskset -c 0,1 $CLI --jobs 1 $DIR/korax-1000000.csv" "taskset -c 0,1 $CLI --jobs 2 $DIR/korax-1000000.csv"
fi

if [ -x build/release/bench/window_run_timing ]; then
    echo
    for _ in 1 2 3; do
        build/release/bench/window_run_timing "$DIR/korax-1000000.csv" 2>/dev/null
        /usr/bin/python3 bench/side_by_side.py --repetitions 1 --label "korax-cli --jobs 1" -- \
            "$CLI --jobs 1 $DIR/korax-1000000.csv"
    done
fi
