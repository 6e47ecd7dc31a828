// SPDX-License-Identifier: GPL-3.0-or-later
// One offset of a sweep against one ordinary analysis of the same test points:
// a level change should cost an analysis and no more (the signal change adds a
// copy of the levels), and the figures of a row the report's statistics; and
// the search for the least change that meets a target.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "run/analysis_loop.h"
#include "run/level_sweep.h"
#include "run/parallel_batch.h"

namespace {

constexpr std::size_t TEST_POINTS = 100000;

// Modulation values 0.05..0.95 and levels 35..85 dB SPL, drawn independently.
const std::vector<korax::TestPointBlock>& test_points() {
    static const std::vector<korax::TestPointBlock> blocks = [] {
        std::mt19937_64 random(12);
        std::uniform_real_distribution<double> mti(0.05, 0.95), level(35.0, 85.0);
        std::vector<korax::TestPointBlock> out(TEST_POINTS);
        for (korax::TestPointBlock& block : out)
            for (std::size_t k = 0; k < korax::BAND_COUNT; ++k) {
                block.mti_raw[k] = mti(random);
                block.SPL[k] = level(random);
            }
        return out;
    }();
    return blocks;
}

unsigned jobs_of(const benchmark::State& state) { return static_cast<unsigned>(state.range(0)); }

void per_point(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}

void BM_OrdinaryAnalysis(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(korax::analyze_all(test_points(), {}, jobs_of(state)).data());
    per_point(state);
}

void BM_NoiseChange(benchmark::State& state) {
    korax::LevelChangeAnalysis analysis(test_points(), {}, korax::LevelChangeKind::noise, jobs_of(state));
    for (auto _ : state) benchmark::DoNotOptimize(analysis.analyze(-3.0).data());
    per_point(state);
}

void BM_SignalChange(benchmark::State& state) {
    korax::LevelChangeAnalysis analysis(test_points(), {}, korax::LevelChangeKind::signal, jobs_of(state));
    for (auto _ : state) benchmark::DoNotOptimize(analysis.analyze(3.0).data());
    per_point(state);
}

// What one offset adds to its analysis: the report's statistics of both sets.
void BM_SweepRowFigures(benchmark::State& state) {
    const std::vector<korax::TestPointResult> results = korax::analyze_all(test_points(), {}, 4);
    for (auto _ : state) benchmark::DoNotOptimize(korax::sweep_row(-3.0, results));
    per_point(state);
}

// One offset of a sweep as --sweep takes it: each test point's STIr into one
// buffer, and the row's figures from it, all in one arena of --jobs threads.
void BM_SweepOffset(benchmark::State& state) {
    korax::LevelChangeAnalysis analysis(test_points(), {}, korax::LevelChangeKind::noise, jobs_of(state));
    std::vector<double> stir(TEST_POINTS);
    korax::on_batch_threads(jobs_of(state), [&] {
        for (auto _ : state) {
            analysis.analyze_stir(-3.0, stir);
            benchmark::DoNotOptimize(korax::sweep_row(-3.0, stir));
        }
    });
    per_point(state);
}

// The search for the least noise decrease, for a target out of reach (0.9 by
// 90 %: the scan analyses all 601 offsets) and one met 17 dB out.
void BM_TargetSearch(benchmark::State& state) {
    korax::LevelChangeAnalysis analysis(test_points(), {}, korax::LevelChangeKind::noise, jobs_of(state));
    const korax::LevelTarget target =
        state.range(1) ? korax::LevelTarget{.stir = 0.45, .percent = 10} : korax::LevelTarget{.stir = 0.9};
    for (auto _ : state) benchmark::DoNotOptimize(korax::find_level_target(analysis, target));
    per_point(state);
}

BENCHMARK(BM_OrdinaryAnalysis)->ArgName("jobs")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoiseChange)->ArgName("jobs")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SignalChange)->ArgName("jobs")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SweepRowFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepOffset)->ArgName("jobs")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TargetSearch)
    ->ArgNames({"jobs", "reachable"})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
