// SPDX-License-Identifier: GPL-3.0-or-later
#include "threads/resident_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace korax::threads {
namespace {

struct WorkQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> work;
    bool thread_started = false;
};

[[noreturn]] void serve(WorkQueue& queue) {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(queue.mutex);
            queue.arrived.wait(lock, [&queue] { return !queue.work.empty(); });
            next = std::move(queue.work.front());
            queue.work.pop_front();
        }
        next();  // what it holds goes with it, here
    }
}

}  // namespace

void run_on_resident_thread(std::function<void()> work) {
    // Never destroyed: the thread still waits on it while the statics are
    // destroyed at the process's end.
    static WorkQueue& queue = *new WorkQueue;
    const std::lock_guard lock(queue.mutex);
    if (!queue.thread_started) {
        std::thread([] { serve(queue); }).detach();
        queue.thread_started = true;
    }
    queue.work.push_back(std::move(work));
    queue.arrived.notify_one();
}

}  // namespace korax::threads
