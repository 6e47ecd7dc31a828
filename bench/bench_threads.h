// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A benchmark's body on range(0) threads: inside a oneTBB arena of that many,
// as korax-cli --jobs runs its work.
#include <benchmark/benchmark.h>

#include "threads/thread_policy.h"

template <typename Body>
void on_threads(benchmark::State& state, const Body& body) {
    if (state.range(0) != 1 && !korax::threads::parallel_build()) state.SkipWithError("built without oneTBB");
    korax::threads::in_arena(static_cast<unsigned>(state.range(0)), body);
}
