// SPDX-License-Identifier: GPL-3.0-or-later
// The summary report of a million test points: the best-set selection alone,
// the whole report (value lists, both sets' statistics, the lines) and what is
// left of it when the results were fed to it as they were analysed, on as many
// threads as the argument says.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "report/summary_report.h"

namespace {

constexpr std::size_t TEST_POINTS = 1000000;

// STIr with three decimals as real runs give them, so that equal values are common.
const std::vector<korax::TestPointResult>& results() {
    static const std::vector<korax::TestPointResult> out = [] {
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> stir(0.2, 0.8), level(40.0, 90.0);
        std::vector<korax::TestPointResult> r(TEST_POINTS);
        for (auto& p : r) {
            p.STIr = std::round(stir(random) * 1000.0) / 1000.0;
            p.Z = level(random);
            p.A = p.Z - 4.0;
            p.SPLs.fill(p.Z - 8.0);
            p.MTI_unw.fill(p.STIr);
        }
        return r;
    }();
    return out;
}

void BM_BestSet(benchmark::State& state) {
    std::vector<double> stir;
    for (const auto& r : results()) stir.push_back(r.STIr);
    on_threads(state, [&] {
        for (auto _ : state) benchmark::DoNotOptimize(korax::best_set_indices(stir).data());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}
BENCHMARK(BM_BestSet)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The stable comparison sort the radix sort replaced, for the before/after figure.
void BM_BestSetByStableSort(benchmark::State& state) {
    struct Entry {
        double stir;
        std::size_t index;
    };
    for (auto _ : state) {
        std::vector<Entry> entries;
        entries.reserve(TEST_POINTS);
        for (std::size_t i = 0; i < TEST_POINTS; ++i) entries.push_back({results()[i].STIr, i});
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
            if (std::isnan(x.stir)) return !std::isnan(y.stir);
            return x.stir < y.stir;
        });
        std::vector<std::size_t> best;
        for (std::size_t i = TEST_POINTS / 10; i < TEST_POINTS; ++i) best.push_back(entries[i].index);
        benchmark::DoNotOptimize(best.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}
BENCHMARK(BM_BestSetByStableSort)->Unit(benchmark::kMillisecond);

void BM_SummaryReport(benchmark::State& state) {
    const std::vector<std::string> files = {"room.csv"};
    on_threads(state, [&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(
                korax::write_summary_report(korax::prepare_summary(results()), files, korax::RunSettings{})
                    .lines.data());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}
BENCHMARK(BM_SummaryReport)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseRealTime()->Unit(benchmark::kMillisecond);

// What korax-cli's report has left to do after its analysis: the results were
// fed to the report piece by piece as they were analysed, and the report is
// let go of, as korax-cli does on leaving (neither timed).
void BM_SummaryReportAfterFeed(benchmark::State& state) {
    const std::vector<std::string> files = {"room.csv"};
    constexpr std::size_t PIECE = 50000;
    on_threads(state, [&] {
        korax::SummaryReport report;
        for (auto _ : state) {
            state.PauseTiming();
            report = {};
            korax::SummaryFeed fed;
            fed.reserve(TEST_POINTS);
            const std::span<const korax::TestPointResult> all(results());
            for (std::size_t at = 0; at < TEST_POINTS; at += PIECE) fed.add(all.subspan(at, PIECE));
            state.ResumeTiming();
            report = korax::write_summary_report(korax::prepare_summary(results(), &fed), files,
                                                 korax::RunSettings{});
            benchmark::DoNotOptimize(report.lines.data());
        }
    });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}
BENCHMARK(BM_SummaryReportAfterFeed)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(7)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
