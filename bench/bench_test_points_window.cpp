// SPDX-License-Identifier: GPL-3.0-or-later
// The "Test points" window over a run of a million test points, offscreen: from
// the choice of the entry until the window has painted its first page, one
// page of scrolling with its repaint, and a sort by STIr.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ui/test_points_window.h"

namespace {

// make_run gives each file n / FILES test points, so n has to be a multiple of this for every
// result to get an origin: 1000000 makes 250000 per file.
constexpr std::size_t FILES = 4;

std::shared_ptr<const korax::AnalyzedRun> make_run(std::size_t n) {
    auto run = std::make_shared<korax::AnalyzedRun>();
    run->results.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        korax::TestPointResult& r = run->results[i];
        // 7919 shares no factor with 1000, so each 1000 successive rows take 1000 different values
        // in scattered order: 0.3, 0.8514, 0.8028 and so on. A million rows repeat each value 1000
        // times, so the sort meets many ties.
        r.STIr = 0.3 + 0.6 * static_cast<double>((i * 7919) % 1000) / 1000.0;
        r.Z = 60.0 + static_cast<double>(i % 23);
        r.A = r.Z - 4.5;
        for (std::size_t b = 0; b < 7; ++b) {
            r.SPLs[b] = 50.0 + static_cast<double>((i + b) % 17);
            r.MTI_unw[b] = 0.1 * static_cast<double>(b) + 0.001 * static_cast<double>(i % 100);
        }
        // One test point in a thousand with an empty level field.
        if (i % 1000 == 0) r.SPLs[4] = r.Z = r.A = std::numeric_limits<double>::quiet_NaN();
    }
    for (std::size_t f = 0; f < FILES; ++f) {
        run->files.push_back("/data/measurements/building/floor/room " + std::to_string(f) + ".csv");
        std::vector<std::uint64_t> lines;
        for (std::size_t k = 0; k < n / FILES; ++k) lines.push_back(1 + 7 * k);
        run->origins.add_file(std::move(lines));
    }
    return run;
}

// Holds one run and builds it on the first call, before the timed loops. A call with another n
// replaces the run, also behind references returned earlier.
const std::shared_ptr<const korax::AnalyzedRun>& run_of(std::size_t n) {
    static std::shared_ptr<const korax::AnalyzedRun> run;
    if (!run || run->results.size() != n) run = make_run(n);
    return run;
}

void BM_OpenTestPointsWindow(benchmark::State& state) {
    const auto& run = run_of(static_cast<std::size_t>(state.range(0)));
    QWidget main_window;
    for (auto _ : state) {
        QWidget* window = korax::create_test_points_window(&main_window, run);
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) state.SkipWithError("window not exposed");
        // Paints at once instead of queueing a paint event, so that the first page falls within
        // the timed part.
        window->repaint();
        state.PauseTiming();
        // Deleted here, untimed; left to its parent, a window with its table would pile up per
        // iteration.
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTestPointsWindow)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window shown over `main_window`, and its table.
QTableView* shown_table(benchmark::State& state, QWidget& main_window,
                        const std::shared_ptr<const korax::AnalyzedRun>& run) {
    // Owned by `main_window`, so the returned table lives only as long as the caller keeps that
    // widget.
    QWidget* window = korax::create_test_points_window(&main_window, run);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) state.SkipWithError("window not exposed");
    return window->findChild<QTableView*>("test_points_table");
}

void BM_ScrollOnePage(benchmark::State& state) {
    const auto& run = run_of(static_cast<std::size_t>(state.range(0)));
    QWidget main_window;
    QTableView* table = shown_table(state, main_window, run);
    QScrollBar* bar = table->verticalScrollBar();
    int at = bar->maximum() / 2;
    for (auto _ : state) {
        // Back to the top when a whole page no longer fits, since the bar would clamp the value
        // and stop moving. With maximum 1000 and page 40: 500, 540, up to 980, then 0.
        at = at + bar->pageStep() > bar->maximum() ? 0 : at + bar->pageStep();
        bar->setValue(at);
        table->viewport()->repaint();
        // The row header paints in a viewport of its own, which the table's repaint leaves out.
        table->verticalHeader()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollOnePage)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortBySTIr(benchmark::State& state) {
    const auto& run = run_of(static_cast<std::size_t>(state.range(0)));
    QWidget main_window;
    QTableView* table = shown_table(state, main_window, run);
    bool descending = false;
    for (auto _ : state) {
        // Turned round each time, so that no iteration asks for the order already shown.
        descending = !descending;
        table->sortByColumn(korax::TestPointTable::STIr,
                            descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        table->viewport()->repaint();
    }
}
BENCHMARK(BM_SortBySTIr)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks its platform when constructed; a value already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
