// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A benchmark's body on range(0) threads: inside a oneTBB arena of that many,
// as korax-cli --jobs runs its work.
#include <benchmark/benchmark.h>

#ifdef KORAX_BENCH_TBB
#include <tbb/task_arena.h>
#endif

template <typename Body>
void on_threads(benchmark::State& state, const Body& body) {
#ifdef KORAX_BENCH_TBB
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    arena.execute(body);
#else
    if (state.range(0) != 1) state.SkipWithError("built without oneTBB");
    body();
#endif
}
