// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of test points on one core, default settings: one test point at
// a time as the window's run calls it, the batch kernel (on the path this
// processor takes), its generic path by name, and the straight formulas both
// paths must match bit for bit; and the kernel's log10 beside std::log10.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/analysis.h"
#include "model/analysis_formulas.h"
#include "model/analysis_kernel.h"
#include "model/analysis_kernel_log10.h"
#include "model/analysis_reference.h"

namespace {

constexpr std::size_t TEST_POINTS = 100000;

// The values of bench/make_large_file.py. Uniform (argument 0): modulation
// values 0.05..0.95 and levels 35..85 dB drawn independently, about 38 of the 98
// transmission indices needing log10. Room (argument 1): a clarity and a level
// per test point with a little scatter per band, about 92 of 98 needing it.
// Rounded as the measurement program writes them.
const std::vector<korax::TestPointBlock>& test_points(std::int64_t spread) {
    static const auto make = [](bool room) {
        constexpr double SOURCE_SPECTRUM[] = {72.0, 76.0, 79.0, 77.0, 73.0, 67.0, 59.0};
        constexpr double BAND_MTI_OFFSET[] = {-0.10, -0.06, -0.02, 0.0, 0.02, 0.03, 0.02};
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> clarity(0.30, 0.85), gain(-5.0, 30.0);
        std::uniform_real_distribution<double> any_mti(0.05, 0.95), any_level(35.0, 85.0);
        std::normal_distribution<double> mti_scatter(0.0, 0.02), level_scatter(0.0, 1.0);
        std::vector<korax::TestPointBlock> out(TEST_POINTS);
        for (auto& block : out) {
            const double c = clarity(random), g = gain(random);
            for (std::size_t k = 0; k < korax::BAND_COUNT; ++k) {
                const double raw = room ? std::clamp(c + BAND_MTI_OFFSET[k] + mti_scatter(random), 0.0, 1.0)
                                        : any_mti(random);
                const double spl = room ? SOURCE_SPECTRUM[k] + g + level_scatter(random) : any_level(random);
                block.mti_raw[k] = std::round(raw * 1000.0) / 1000.0;
                block.SPL[k] = std::round(spl * 10.0) / 10.0;
            }
        }
        return out;
    };
    static const std::vector<korax::TestPointBlock> uniform = make(false);
    static const std::vector<korax::TestPointBlock> room = make(true);
    return spread == 0 ? uniform : room;
}

void per_point_counter(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TEST_POINTS));
    state.counters["per_point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(TEST_POINTS),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AnalyzeBlock(benchmark::State& state) {
    const auto& blocks = test_points(state.range(0));
    const korax::AnalysisSettings settings;
    std::vector<korax::TestPointResult> results;
    results.reserve(TEST_POINTS);
    for (auto _ : state) {
        results.clear();
        for (const auto& block : blocks) {
            // A fresh copy per test point, as the window's run takes one.
            const korax::AnalysisSettings copy = settings;
            korax::_analyze_block(block, copy, results);
        }
        benchmark::DoNotOptimize(results.data());
    }
    per_point_counter(state);
}
BENCHMARK(BM_AnalyzeBlock)->ArgName("room")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnalyzeBatch(benchmark::State& state) {
    const auto& blocks = test_points(state.range(0));
    const korax::AnalysisSettings settings;
    std::vector<korax::TestPointResult> results(TEST_POINTS);
    for (auto _ : state) {
        korax::analyze_batch(blocks, settings, results);
        benchmark::DoNotOptimize(results.data());
    }
    per_point_counter(state);
}
BENCHMARK(BM_AnalyzeBatch)->ArgName("room")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What processors without AVX2 run, and every one under KORAX_KERNEL=generic.
void BM_AnalyzeGenericPath(benchmark::State& state) {
    const auto& blocks = test_points(state.range(0));
    const korax::SettingsTerms terms(korax::AnalysisSettings{});
    std::vector<korax::TestPointResult> results(TEST_POINTS);
    for (auto _ : state) {
        for (std::size_t i = 0; i < TEST_POINTS; ++i)
            results[i] = korax::detail::analyze_with_terms_generic(blocks[i], terms);
        benchmark::DoNotOptimize(results.data());
    }
    per_point_counter(state);
}
BENCHMARK(BM_AnalyzeGenericPath)->ArgName("room")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AnalyzeReference(benchmark::State& state) {
    const auto& blocks = test_points(state.range(0));
    const korax::AnalysisSettings settings;
    std::vector<korax::TestPointResult> results(TEST_POINTS);
    for (auto _ : state) {
        for (std::size_t i = 0; i < TEST_POINTS; ++i)
            results[i] = korax::analyze_test_point_reference(blocks[i], settings);
        benchmark::DoNotOptimize(results.data());
    }
    per_point_counter(state);
}
BENCHMARK(BM_AnalyzeReference)->ArgName("room")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The kernel's log10 of many values beside std::log10 one at a time, on ratios
// spread as those of the transmission indices that need one.
const std::vector<double>& log10_arguments() {
    static const std::vector<double> arguments = [] {
        std::mt19937_64 random(2);
        std::uniform_real_distribution<double> exponent(std::log(korax::TI_RATIO_LOW),
                                                        std::log(korax::TI_RATIO_HIGH));
        std::vector<double> out(4096);
        for (double& x : out) x = std::exp(exponent(random));
        return out;
    }();
    return arguments;
}

void log10_counter(benchmark::State& state) {
    state.counters["per_value"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(log10_arguments().size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Log10Kernel(benchmark::State& state) {
    std::vector<double> values(log10_arguments().size());
    for (auto _ : state) {
        values = log10_arguments();
        korax::detail::log10_in_place(values.data(), values.size());
        benchmark::DoNotOptimize(values.data());
    }
    log10_counter(state);
}
BENCHMARK(BM_Log10Kernel);

void BM_Log10Libm(benchmark::State& state) {
    std::vector<double> values(log10_arguments().size());
    for (auto _ : state) {
        values = log10_arguments();
        for (double& v : values) v = std::log10(v);
        benchmark::DoNotOptimize(values.data());
    }
    log10_counter(state);
}
BENCHMARK(BM_Log10Libm);

}  // namespace

BENCHMARK_MAIN();
