#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every performance figure of the README in one command:
#
#   [KORAX_POLARS_PEER=CMD] [KORAX_BENCH_CPUS=LIST] bench/run_benchmarks.sh [DIR]
#
# builds the release preset, runs the Google Benchmarks (medians of 5), then
# times korax-cli with --jobs 1 and with all cores beside the numpy peer
# (bench/numpy_peer.py) and the polars peer on generated files of 10k, 100k, 1M
# and 10M test points in DIR (default $TMPDIR/korax-bench; about 1.6 GB),
# repetitions alternating between the commands, medians of wall time and peak
# memory; then korax-cli beside the polars peer on one core and on all, with
# their ratio; then --jobs 2 beside --jobs 1 on two cores, and last the window's
# run on the 1M file. KORAX_BENCH_REPETITIONS sets the repetitions (default 5;
# 10M gets at most 3). The peers are not run on 10M: they would need 9 GB and more.
#
# KORAX_POLARS_PEER names the command that runs the pipeline in polars with the
# file as its argument (for example ../shared/peers/run-polars); without it the
# polars columns stay empty and the script says so. KORAX_BENCH_CPUS (default:
# every CPU this shell may use) pins every timed command to those CPUs with
# taskset, for example 2-14 where the first two are kept for something else;
# one core is the first of them, two cores the first two.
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
POLARS=${KORAX_POLARS_PEER:-}
# The CPUs as a list, and the first one and the first two of them.
CPUS=$(/usr/bin/python3 - "${KORAX_BENCH_CPUS:-}" <<'PY'
import os, sys
chosen = set()
for part in filter(None, sys.argv[1].split(",")):
    low, _, high = part.partition("-")
    chosen.update(range(int(low), int(high or low) + 1))
print(",".join(map(str, sorted(chosen or os.sched_getaffinity(0)))))
PY
)
ONE_CPU=${CPUS%%,*}
TWO_CPUS=$(echo "$CPUS" | cut -d, -f1-2)
THREADS=$(echo "$CPUS" | tr , '\n' | wc -l)
CPU_TEXT=${KORAX_BENCH_CPUS:-$CPUS}
PIN="taskset -c $CPUS"
command -v taskset >/dev/null || PIN=""

echo
echo "Machine: $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); timed on CPUs $CPU_TEXT"
if [ -z "$POLARS" ]; then
    echo "No polars peer given (KORAX_POLARS_PEER is not set): its columns stay empty."
fi
echo
echo "| test points | korax-cli --jobs 1 | korax-cli, $THREADS threads | numpy peer | polars peer, $THREADS threads | load average |"
echo "|---|---|---|---|---|---|"
for n in 10000 100000 1000000 10000000; do
    file="$DIR/korax-$n.csv"
    [ -f "$file" ] || /usr/bin/python3 bench/make_large_file.py "$n" "$file"
    if [ "$n" -le 1000000 ]; then
        if [ -n "$POLARS" ]; then
            /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label "$n" --load -- \
                "$PIN $CLI --jobs 1 $file" "$PIN $CLI $file" "$PIN /usr/bin/python3 bench/numpy_peer.py $file" \
                "$PIN $POLARS $file"
        else
            /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label "$n" --load -- \
                "$PIN $CLI --jobs 1 $file" "$PIN $CLI $file" "$PIN /usr/bin/python3 bench/numpy_peer.py $file" |
                sed 's/ | \([^|]*\) |$/ | - | \1 |/'
        fi
    else
        /usr/bin/python3 bench/side_by_side.py --repetitions "$((REPS < 3 ? REPS : 3))" --label "$n" --load -- \
            "$PIN $CLI --jobs 1 $file" "$PIN $CLI $file" | sed 's/ | \([^|]*\) |$/ | - | - | \1 |/'
    fi
done

# korax-cli beside polars on the 1M file: one core (--jobs 1, POLARS_MAX_THREADS=1), then all.
if [ -n "$POLARS" ] && [ -n "$PIN" ]; then
    file="$DIR/korax-1000000.csv"
    echo
    echo "| 1M test points | korax-cli | polars peer | polars / korax-cli | load average |"
    echo "|---|---|---|---|---|"
    /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label "one core (taskset -c $ONE_CPU)" --ratio 2/1 --load -- \
        "taskset -c $ONE_CPU $CLI --jobs 1 $file" "env POLARS_MAX_THREADS=1 taskset -c $ONE_CPU $POLARS $file"
    /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label "$THREADS cores (taskset -c $CPU_TEXT)" --ratio 2/1 --load -- \
        "$PIN $CLI $file" "$PIN $POLARS $file"
fi

# Two cores: the same file on the first two CPUs alone, --jobs 2 beside --jobs 1.
if [ -n "$PIN" ] && [ "$THREADS" -ge 2 ]; then
    echo
    echo "| on 2 cores (taskset -c $TWO_CPUS) | korax-cli --jobs 1 | korax-cli --jobs 2 | --jobs 1 / --jobs 2 | load average |"
    echo "|---|---|---|---|---|"
    /usr/bin/python3 bench/side_by_side.py --repetitions "$REPS" --label 1000000 --ratio 1/2 --load -- \
        "taskset -c $TWO_CPUS $CLI --jobs 1 $DIR/korax-1000000.csv" "taskset -c $TWO_CPUS $CLI --jobs 2 $DIR/korax-1000000.csv"
fi

if [ -x build/release/bench/window_run_timing ]; then
    echo
    for _ in 1 2 3; do
        $PIN build/release/bench/window_run_timing "$DIR/korax-1000000.csv" 2>/dev/null
        /usr/bin/python3 bench/side_by_side.py --repetitions 1 --label "korax-cli --jobs 1" -- \
            "$PIN $CLI --jobs 1 $DIR/korax-1000000.csv"
    done
fi
