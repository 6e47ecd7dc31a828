// SPDX-License-Identifier: GPL-3.0-or-later
// The resident thread: work handed to it from any thread runs in the order
// handed, one piece at a time, on one thread that stays after its work is done.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <thread>
#include <vector>

#include "threads/resident_thread.h"

namespace korax::threads {
namespace {

// Waits until the work handed before has run; the thread that ran it.
std::thread::id settle() {
    std::promise<std::thread::id> ran;
    run_on_resident_thread([&ran] { ran.set_value(std::this_thread::get_id()); });
    return ran.get_future().get();
}

TEST(ResidentThread, RunsTheWorkOfEveryCallerInOrderOnOneThreadThatStays) {
    const std::thread::id resident = settle();
    EXPECT_NE(resident, std::this_thread::get_id());

    // Unsynchronised on purpose: only the resident thread touches these, one
    // piece at a time (the TSan build checks that).
    constexpr int CALLERS = 4;
    constexpr int PIECES = 200;
    std::vector<std::thread::id> ran_on;
    std::array<std::vector<int>, CALLERS> order;
    std::vector<std::thread> callers;
    for (int c = 0; c < CALLERS; ++c)
        callers.emplace_back([&, c] {
            for (int i = 0; i < PIECES; ++i)
                run_on_resident_thread([&, c, i] {
                    ran_on.push_back(std::this_thread::get_id());
                    order[c].push_back(i);
                });
        });
    for (std::thread& caller : callers) caller.join();
    // Work handed by work runs after it.
    bool outer_done = false, nested_ran_after = false;
    run_on_resident_thread([&] {
        run_on_resident_thread([&] { nested_ran_after = outer_done; });
        outer_done = true;
    });

    EXPECT_EQ(settle(), resident);
    EXPECT_EQ(settle(), resident);  // after its queue ran empty
    ASSERT_EQ(ran_on.size(), std::size_t{CALLERS * PIECES});
    for (const std::thread::id id : ran_on) EXPECT_EQ(id, resident);
    for (const std::vector<int>& pieces : order) {
        ASSERT_EQ(pieces.size(), std::size_t{PIECES});
        for (int i = 0; i < PIECES; ++i) EXPECT_EQ(pieces[i], i);
    }
    EXPECT_TRUE(nested_ran_after);
}

}  // namespace
}  // namespace korax::threads
