// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/parallel_batch.h"

#include "model/analysis_kernel.h"

#ifdef KORAX_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace korax {

#ifdef KORAX_HAVE_TBB

namespace {

// Test points per task: large enough that the settings terms and the
// scheduling cost nothing beside the analysis (about 2 us a test point), small
// enough that a late thread still finds work.
constexpr std::size_t GRAIN = 2048;

// A page is at least this large on every platform we build for; a smaller step
// only touches some pages twice.
constexpr std::size_t PAGE_BYTES = 4096;
constexpr std::size_t TOUCH_GRAIN = std::size_t{1} << 20;

// Runs `body` on `threads` threads: in the caller's arena when it has as many
// (the reader calls in from its own arena, and an arena within it would leave
// the reader's workers idle beside ours), else in an arena of its own.
template <typename Body>
void on_threads(unsigned threads, const Body& body) {
    if (tbb::this_task_arena::max_concurrency() == static_cast<int>(threads)) {
        body();
        return;
    }
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute(body);
}

}  // namespace

unsigned batch_threads(unsigned jobs) {
    // The cores this process may use, as TBB counts them (affinity mask, cgroups).
    return jobs != 0 ? jobs : static_cast<unsigned>(tbb::info::default_concurrency());
}

void analyze_batch_parallel(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                            std::span<TestPointResult> results, unsigned jobs) {
    const unsigned threads = batch_threads(jobs);
    if (threads <= 1 || blocks.size() <= GRAIN) {
        analyze_batch(blocks, settings, results);
        return;
    }
    on_threads(threads, [&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks.size(), GRAIN),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              analyze_batch(blocks.subspan(range.begin(), range.size()), settings,
                                            results.subspan(range.begin(), range.size()));
                          });
    });
}

void touch_pages(void* begin, std::size_t bytes, unsigned jobs) {
    const unsigned threads = batch_threads(jobs);
    if (threads <= 1 || bytes < TOUCH_GRAIN) return;
    auto* const first = static_cast<volatile unsigned char*>(begin);
    on_threads(threads, [&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, bytes, TOUCH_GRAIN),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t at = range.begin(); at < range.end(); at += PAGE_BYTES)
                                  first[at] = 0;
                          });
    });
}

void on_batch_threads(unsigned jobs, const std::function<void()>& work) {
    on_threads(batch_threads(jobs), work);
}

#else

unsigned batch_threads(unsigned) { return 1; }

void on_batch_threads(unsigned, const std::function<void()>& work) { work(); }

void analyze_batch_parallel(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                            std::span<TestPointResult> results, unsigned) {
    analyze_batch(blocks, settings, results);
}

void touch_pages(void*, std::size_t, unsigned) {}

#endif

}  // namespace korax
