// Reading test points from text already in memory, alone and followed by the analysis.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "input/measurement_file.h"
#include "model/analysis.h"

namespace {

constexpr int TEST_POINTS = 100000;

// Rows as the measurement program writes them: running key, six-digit modulation value,
// level with two decimals, CR LF line ends.
const std::string& measurement_text() {
    static const std::string text = [] {
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> mti(0.05, 0.95);
        std::uniform_real_distribution<double> level(35.0, 85.0);
        std::string out;
        out.reserve(static_cast<std::size_t>(TEST_POINTS) * 7 * 24);
        char row[64];
        long key = 0;
        for (int point = 0; point < TEST_POINTS; ++point) {
            for (int band = 0; band < 7; ++band) {
                const int n =
                    std::snprintf(row, sizeof row, "%ld,%.6f,%.2f\r\n", ++key, mti(random), level(random));
                out.append(row, static_cast<std::size_t>(n));
            }
        }
        return out;
    }();
    return text;
}

void BM_ParseTestPoints(benchmark::State& state) {
    const std::string& text = measurement_text();
    for (auto _ : state) {
        auto points = korax::parse_test_points(text, "bench.csv");
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * TEST_POINTS);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseTestPoints)->Unit(benchmark::kMillisecond);

void BM_ParseAndAnalyze(benchmark::State& state) {
    const std::string& text = measurement_text();
    const korax::AnalysisSettings settings;
    std::vector<korax::TestPointResult> results;
    for (auto _ : state) {
        const auto points = korax::parse_test_points(text, "bench.csv");
        results.clear();
        for (const auto& point : points) korax::_analyze_block(point, settings, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * TEST_POINTS);
}
BENCHMARK(BM_ParseAndAnalyze)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
