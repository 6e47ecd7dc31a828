// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch analysis on several threads. Each result lands in its own slot of a
// pre-sized array, so the results (and every sum taken over them afterwards in
// test-point order) are the same for any number of threads.

#include <cstddef>
#include <functional>
#include <span>

#include "model/analysis.h"

namespace korax {

// The threads a batch runs on for a requested count: `jobs`, or one per core for
// 0 (threads::for_jobs). Always 1 in a build without oneTBB.
unsigned batch_threads(unsigned jobs);

// blocks[i] into results[i], all with `settings`, on batch_threads(jobs)
// threads; with one thread on the calling thread alone. `results` is at least
// as long as `blocks`.
void analyze_batch_parallel(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                            std::span<TestPointResult> results, unsigned jobs);

// Writes a byte into every page of `bytes` at `begin`, on batch_threads(jobs)
// threads, so that the page faults of a fresh large array (the kernel zeroing
// each page) are taken in parallel, not by the single thread that writes first.
void touch_pages(void* begin, std::size_t bytes, unsigned jobs);

// Gives the whole pages of `bytes` at `begin` back to the system on
// batch_threads(jobs) threads (platform::discard_pages), for an array that
// nothing reads any more before the process ends: exit frees a process's pages
// on one thread.
void discard_pages(void* begin, std::size_t bytes, unsigned jobs);

// Runs `work` on the calling thread inside an arena of batch_threads(jobs)
// threads (the one it is in, if that has as many), so that what it runs in
// parallel, such as the report's statistics, keeps to --jobs; without oneTBB
// just on the calling thread.
void on_batch_threads(unsigned jobs, const std::function<void()>& work);

}  // namespace korax
