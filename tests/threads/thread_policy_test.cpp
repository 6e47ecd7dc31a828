// SPDX-License-Identifier: GPL-3.0-or-later
// The thread policy: how many threads --jobs gives, arenas of that many, work
// handed out that runs every piece exactly once, and errors that reach the caller.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threads/thread_policy.h"

namespace korax::threads {
namespace {

// What the policy gives where this build can use several threads, else 1.
unsigned expected(unsigned parallel) { return parallel_build() ? parallel : 1; }

// Explicit counts must come back unchanged even when they exceed the cores, as 64 may. What 0
// gives depends on the machine, so a parallel build can only be held to a lower bound.
TEST(ThreadPolicy, JobsGiveThatManyThreadsAndZeroOnePerCore) {
    EXPECT_EQ(for_jobs(1), 1u);
    EXPECT_EQ(for_jobs(3), expected(3));
    EXPECT_EQ(for_jobs(64), expected(64));
    EXPECT_GE(for_jobs(0), 1u);
    if (!parallel_build()) {
        EXPECT_EQ(for_jobs(0), 1u);
    }
}

TEST(ThreadPolicy, WorkInAnArenaSeesItsThreadsAndZeroKeepsTheCallers) {
    for (unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        // These locals are read as soon as in_arena returns, so the call has to finish its work
        // first. With 5 threads in a parallel build, inside and nested_zero are 5 and nested_one
        // is 1: 0 inherits the enclosing arena, while 1 narrows it.
        std::size_t inside = 0, nested_zero = 0, nested_one = 0;
        in_arena(threads, [&] {
            inside = available();
            in_arena(0, [&] { nested_zero = available(); });
            in_arena(1, [&] { nested_one = available(); });
        });
        EXPECT_EQ(inside, expected(threads));
        EXPECT_EQ(nested_zero, expected(threads));
        EXPECT_EQ(nested_one, 1u);
    }
}

TEST(ThreadPolicy, PiecesCoverTheRangeOnce) {
    struct Case {
        std::size_t n, grain;
    };
    // The sizes sit around the grain: nothing, less than one grain, exactly one, and one more.
    // 1000 by 7 leaves 6 over after 142 full grains, and 65537 by 2048 leaves a single index after
    // 32.
    const std::vector<Case> cases{{0, 4}, {1, 4}, {4, 4}, {5, 4}, {1000, 7}, {100000, 1}, {65537, 2048}};
    for (unsigned threads : {1u, 4u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", n " + std::to_string(c.n) + ", grain " +
                         std::to_string(c.grain));
            // Pieces may run at the same time, so the counters are atomic. The checks wait until
            // in_arena has returned.
            std::vector<std::atomic<int>> hits(c.n);
            std::atomic<int> empty_pieces{0}, calls{0};
            in_arena(threads, [&] {
                for_each_piece(c.n, c.grain, [&](std::size_t begin, std::size_t end) {
                    ++calls;
                    if (begin >= end) ++empty_pieces;
                    // The second bound keeps a piece that reaches past n from writing outside
                    // hits.
                    for (std::size_t i = begin; i < end && i < c.n; ++i) ++hits[i];
                });
            });
            EXPECT_EQ(empty_pieces.load(), 0);
            // An empty range must not call the body at all, and any other must call it at least
            // once. How many pieces there are is left open.
            EXPECT_EQ(calls.load() == 0, c.n == 0);
            // ASSERT stops at the first wrong index instead of reporting up to 100000 of them.
            for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(hits[i].load(), 1) << "at " << i;
        }
    }
}

TEST(ThreadPolicy, EveryIndexAndEveryWorkRunsOnce) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> hits(count);
            // at() throws for an index past the end, and that error would fail the test.
            in_arena(threads, [&] { for_each_index(count, [&](std::size_t i) { ++hits.at(i); }); });
            for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << count << " at " << i;
        }
        // One to four works, each counted where it runs.
        std::array<std::atomic<int>, 4> runs{};
        // The returned callable copies i but refers to runs, so it stays valid after this lambda
        // has returned.
        const auto work = [&runs](std::size_t i) { return [&runs, i] { ++runs[i]; }; };
        in_arena(threads, [&] {
            side_by_side(work(0));
            side_by_side(work(0), work(1));
            side_by_side(work(0), work(1), work(2));
            side_by_side(work(0), work(1), work(2), work(3));
        });
        // Work 0 is in all four calls and work 3 only in the last, hence 4, 3, 2, 1; one dropped
        // or run twice changes its count.
        EXPECT_EQ(runs[0].load(), 4);
        EXPECT_EQ(runs[1].load(), 3);
        EXPECT_EQ(runs[2].load(), 2);
        EXPECT_EQ(runs[3].load(), 1);
    }
}

TEST(ThreadPolicy, AnErrorInHandedOutWorkReachesTheCaller) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        in_arena(threads, [&] {
            // The expectation sits inside the arena, so the error has to leave the handing-out
            // call itself, not just in_arena.
            EXPECT_THROW(for_each_index(100,
                                        [](std::size_t i) {
                                            if (i == 57) throw std::runtime_error("57");
                                        }),
                         std::runtime_error);
            EXPECT_THROW(for_each_piece(100, 3,
                                        [](std::size_t begin, std::size_t end) {
                                            // Where the range is cut is not assumed: whichever
                                            // piece holds index 42 throws.
                                            if (begin <= 42 && 42 < end) throw std::runtime_error("42");
                                        }),
                         std::runtime_error);
            EXPECT_THROW(side_by_side([] {}, [] { throw std::runtime_error("second"); }), std::runtime_error);
        });
    }
}

TEST(ThreadPolicy, BackgroundWorkIsDoneOnWaitAndItsErrorComesOnce) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        in_arena(threads, [&] {
            Background background;
            // A plain vector is enough, because the pieces run one after the other and it is read
            // only after wait().
            std::vector<int> done;
            background.run([&] { done.push_back(1); });
            background.run([&] { done.push_back(2); });  // after the first
            background.wait();
            EXPECT_EQ(done, (std::vector<int>{1, 2}));

            // Parallel work of its own inside a piece, as the reader's sink does.
            std::atomic<int> sum{0};
            // wait() has to cover the nested loop too: 0 + 1 + ... + 49 = 49 * 50 / 2 = 1225.
            background.run([&] { for_each_index(50, [&](std::size_t i) { sum += static_cast<int>(i); }); });
            background.wait();
            EXPECT_EQ(sum.load(), 1225);

            background.run([] { throw std::runtime_error("sink failed"); });
            try {
                background.wait();
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "sink failed");
            }
            // The first wait() took the error with it, so a second one finds nothing to throw.
            EXPECT_NO_THROW(background.wait());

            // One nobody waits for is dropped with the background.
            Background dropped;
            // Destroyed at the end of this block with its error uncollected. An exception leaving
            // a destructor would normally end the process, so getting past this point is the
            // check.
            dropped.run([] { throw std::runtime_error("dropped"); });
        });
    }
}

// --jobs 1 is one thread: the report's share of the analysis, handed to the
// background, ran on a second core before.
TEST(ThreadPolicy, AnArenaOfOneThreadRunsBackgroundWorkAtOnceOnTheCaller) {
    in_arena(1, [] {
        Background background;
        // A default id belongs to no thread, so the comparison below fails if the work has not run
        // yet.
        std::thread::id ran_on;
        background.run([&] { ran_on = std::this_thread::get_id(); });
        EXPECT_EQ(ran_on, std::this_thread::get_id());  // before any wait
        // Though the work runs inside run(), its error must not come out there; it is kept for
        // wait().
        background.run([] { throw std::runtime_error("at once"); });
        EXPECT_THROW(background.wait(), std::runtime_error);
    });
}

}  // namespace
}  // namespace korax::threads
