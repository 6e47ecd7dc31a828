// The summary report of a million test points: the best-set selection alone
// and the whole report (value lists, both sets' statistics, the lines).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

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
    for (auto _ : state) benchmark::DoNotOptimize(korax::best_set_indices(stir).data());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}
BENCHMARK(BM_BestSet)->Unit(benchmark::kMillisecond);

void BM_SummaryReport(benchmark::State& state) {
    const std::vector<std::string> files = {"room.csv"};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            korax::build_summary_report(results(), files, korax::RunSettings{}).lines.data());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
}
BENCHMARK(BM_SummaryReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
