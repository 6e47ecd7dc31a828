// SPDX-License-Identifier: GPL-3.0-or-later
// Reading test points: from text in memory and from a file in the page cache, on
// one core and on several (the argument is the number of threads), and followed
// by the analysis.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_threads.h"
#include "input/measurement_file.h"
#include "model/analysis.h"

namespace {

constexpr int TEST_POINTS = 100000;

// Rows as the measurement program writes them: running key, six-digit modulation value,
// level with two decimals, CR LF line ends; with `blanks`, a blank after every comma,
// as some spreadsheets write them.
std::string make_measurement_text(bool blanks) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> mti(0.05, 0.95);
    std::uniform_real_distribution<double> level(35.0, 85.0);
    std::string out;
    out.reserve(static_cast<std::size_t>(TEST_POINTS) * 7 * 26);
    char row[64];
    long key = 0;
    const char* const format = blanks ? "%ld, %.6f, %.2f\r\n" : "%ld,%.6f,%.2f\r\n";
    for (int point = 0; point < TEST_POINTS; ++point) {
        for (int band = 0; band < 7; ++band) {
            const int n = std::snprintf(row, sizeof row, format, ++key, mti(random), level(random));
            out.append(row, static_cast<std::size_t>(n));
        }
    }
    return out;
}

const std::string& measurement_text() {
    static const std::string text = make_measurement_text(false);
    return text;
}

// The text as a file, written once; read again and again it comes from the page cache.
const std::string& measurement_file() {
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "korax_bench_read.csv";
        std::ofstream(file, std::ios::binary) << measurement_text();
        return file.string();
    }();
    return path;
}

// `text` parsed over and over on the benchmark's threads.
void parse_repeatedly(benchmark::State& state, const std::string& text) {
    on_threads(state, [&] {
        for (auto _ : state) {
            auto points = korax::parse_test_points(text, "bench.csv");
            benchmark::DoNotOptimize(points.data());
        }
    });
    state.SetItemsProcessed(state.iterations() * TEST_POINTS);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ParseText(benchmark::State& state) { parse_repeatedly(state, measurement_text()); }
BENCHMARK(BM_ParseText)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same rows with blanks after the commas: read on the same fast path.
void BM_ParseBlankPaddedText(benchmark::State& state) {
    static const std::string text = make_measurement_text(true);
    parse_repeatedly(state, text);
}
BENCHMARK(BM_ParseBlankPaddedText)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void read_file_repeatedly(benchmark::State& state, const korax::ReadOptions& options) {
    const std::string& path = measurement_file();
    on_threads(state, [&] {
        for (auto _ : state) {
            auto points = korax::read_file_test_points(path, options);
            benchmark::DoNotOptimize(points.blocks.data());
        }
    });
    state.SetItemsProcessed(state.iterations() * TEST_POINTS);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(measurement_text().size()));
}

void BM_ReadFile(benchmark::State& state) { read_file_repeatedly(state, {}); }
BENCHMARK(BM_ReadFile)->Arg(1)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same, the bytes hashed as they are read, as for the PDF report and the window's runs.
void BM_ReadFileWithDigest(benchmark::State& state) { read_file_repeatedly(state, {.digest = true}); }
BENCHMARK(BM_ReadFileWithDigest)->Arg(1)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ParseAndAnalyze(benchmark::State& state) {
    const std::string& text = measurement_text();
    const korax::AnalysisSettings settings;
    std::vector<korax::TestPointResult> results;
    on_threads(state, [&] {
        for (auto _ : state) {
            const auto points = korax::parse_test_points(text, "bench.csv");
            results.clear();
            for (const auto& point : points) korax::_analyze_block(point, settings, results);
            benchmark::DoNotOptimize(results.data());
        }
    });
    state.SetItemsProcessed(state.iterations() * TEST_POINTS);
}
BENCHMARK(BM_ParseAndAnalyze)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A file of one's own, read as korax-cli reads it: the test points go to a sink
// (here one that drops them) as each piece is parsed. Registered when
// KORAX_BENCH_READ_FILE names the file, for example the one bench/make_large_file.py writes.
class DroppingSink final : public korax::TestPointSink {
public:
    void expect(std::size_t) override {}
    void take(std::span<const korax::TestPointBlock> blocks) override {
        benchmark::DoNotOptimize(blocks.data());
    }
};

void BM_ReadGivenFile(benchmark::State& state, const std::string& path) {
    std::uint64_t bytes = 0;
    on_threads(state, [&] {
        for (auto _ : state) {
            DroppingSink sink;
            korax::ReadOptions options;
            options.sink = &sink;
            const auto points = korax::read_file_test_points(path, options);
            bytes += std::filesystem::file_size(path);
            benchmark::DoNotOptimize(points.first_lines.data());
        }
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (const char* path = std::getenv("KORAX_BENCH_READ_FILE")) {
        benchmark::RegisterBenchmark("BM_ReadGivenFile", BM_ReadGivenFile, std::string(path))
            ->Arg(1)
            ->Arg(15)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
