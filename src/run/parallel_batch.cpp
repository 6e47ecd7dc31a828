// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/parallel_batch.h"

#include <cstdint>

#include "model/analysis_kernel.h"
#include "platform/platform.h"
#include "threads/thread_policy.h"

namespace korax {

namespace {

// Test points per task: large enough that the settings terms and the
// scheduling cost nothing beside the analysis of its test points, small enough
// that a piece of the reader's (tens of thousands of test points) makes many tasks
// for every thread, and no thread is left with the last one alone.
constexpr std::size_t GRAIN = 512;

// A page is at least this large on every platform we build for; a smaller step
// only touches some pages twice.
constexpr std::size_t PAGE_BYTES = 4096;
constexpr std::size_t TOUCH_GRAIN = std::size_t{1} << 20;

}  // namespace

unsigned batch_threads(unsigned jobs) { return threads::for_jobs(jobs); }

void analyze_batch_parallel(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                            std::span<TestPointResult> results, unsigned jobs) {
    const unsigned threads = batch_threads(jobs);
    if (threads <= 1 || blocks.size() <= GRAIN) {
        analyze_batch(blocks, settings, results);
        return;
    }
    // The reader calls in from its own arena of as many threads: the batch then runs in it.
    threads::in_arena(threads, [&] {
        threads::for_each_piece(blocks.size(), GRAIN, [&](std::size_t begin, std::size_t end) {
            analyze_batch(blocks.subspan(begin, end - begin), settings, results.subspan(begin, end - begin));
        });
    });
}

void touch_pages(void* begin, std::size_t bytes, unsigned jobs) {
    const unsigned threads = batch_threads(jobs);
    if (threads <= 1 || bytes < TOUCH_GRAIN) return;
    auto* const first = static_cast<volatile unsigned char*>(begin);
    threads::in_arena(threads, [&] {
        threads::for_each_piece(bytes, TOUCH_GRAIN, [&](std::size_t from, std::size_t to) {
            for (std::size_t at = from; at < to; at += PAGE_BYTES) first[at] = 0;
        });
    });
}

void discard_pages(void* begin, std::size_t bytes, unsigned jobs) {
    // Shared out by whole pages, so that no page is split between two threads
    // and left by both.
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t aligned = (start + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES;
    if (start + bytes <= aligned) return;
    const std::size_t pages = (start + bytes - aligned) / PAGE_BYTES;
    char* const first = static_cast<char*>(begin) + (aligned - start);
    threads::in_arena(batch_threads(jobs), [&] {
        threads::for_each_piece(pages, TOUCH_GRAIN / PAGE_BYTES, [first](std::size_t from, std::size_t to) {
            platform::discard_pages(first + from * PAGE_BYTES, (to - from) * PAGE_BYTES);
        });
    });
}

void on_batch_threads(unsigned jobs, const std::function<void()>& work) {
    threads::in_arena(batch_threads(jobs), work);
}

}  // namespace korax
