// SPDX-License-Identifier: GPL-3.0-or-later
#include "threads/thread_policy.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "platform/platform.h"

#ifdef KORAX_THREADS_TBB
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

#if defined(__SANITIZE_THREAD__)
#define KORAX_THREADS_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORAX_THREADS_TSAN 1
#endif
#endif
#ifdef KORAX_THREADS_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace korax::threads {

namespace {

// oneTBB as installed is not built for ThreadSanitizer, which then cannot see
// the order it keeps: what a thread did before it handed out work happens
// before that work, and the work before the hand-out returns. These marks tell
// it, and nothing more: pieces gain no order among themselves.
#ifdef KORAX_THREADS_TSAN
void acquire(const void* at) { __tsan_acquire(const_cast<void*>(at)); }
void release(const void* at) { __tsan_release(const_cast<void*>(at)); }
#else
void acquire(const void*) {}
void release(const void*) {}
#endif

#ifdef KORAX_THREADS_TBB

// Each thread is placed once on a CPU of its own (platform::move_thread_to)
// when it first runs a piece of handed-out work: the first one stays where it
// runs, the next one goes to the CPU after it, and so on round. The caller of a
// parallel call runs pieces of it too, so it is placed like the workers.
void place_once() {
    thread_local bool placed = false;
    if (placed) return;
    placed = true;
    static std::atomic<unsigned> next{0};
    static const int first = platform::cpu_place();
    const unsigned later = next.fetch_add(1, std::memory_order_relaxed);
    if (later != 0 && first >= 0) platform::move_thread_to(static_cast<unsigned>(first) + later);
}

// A piece of work as oneTBB copies it between threads. Each copy is its own
// mark, as its address is all a thread knows of it before the mark is taken;
// oneTBB keeps its tasks in memory it hands on between threads, so a copy first
// takes the mark its place's former occupant left when it went.
template <typename Work>
class Handed {
public:
    Handed(const Work& work, char& done) : work_((acquire(this), &work)), done_(&done) { release(this); }
    Handed(const Handed& other) : work_((acquire(this), acquire(&other), other.work_)), done_(other.done_) {
        release(this);
    }
    Handed& operator=(const Handed&) = delete;
    ~Handed() { release(this); }

    template <typename... Args>
    void operator()(const Args&... args) const {
        place_once();
        acquire(this);
        (*work_)(args...);
        release(done_);
    }

private:
    const Work* work_;
    char* done_;
};

// The hand-out returned: all its work has happened.
void returned(char& done) { acquire(&done); }

#endif

}  // namespace

bool parallel_build() {
#ifdef KORAX_THREADS_TBB
    return true;
#else
    return false;
#endif
}

unsigned for_jobs(unsigned jobs) {
#ifdef KORAX_THREADS_TBB
    return jobs != 0 ? jobs : static_cast<unsigned>(tbb::info::default_concurrency());
#else
    (void)jobs;
    return 1;
#endif
}

std::size_t available() {
#ifdef KORAX_THREADS_TBB
    return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
#else
    return 1;
#endif
}

void in_arena(unsigned threads, const std::function<void()>& work) {
#ifdef KORAX_THREADS_TBB
    if (threads != 0 && available() != threads) {
        // oneTBB caps its workers at one per core unless told otherwise, and says
        // so on standard error; the limit is raised for as long as the arena lives.
        const unsigned capped = std::min(threads, MAX_JOBS);
        std::optional<tbb::global_control> limit;
        if (capped > static_cast<unsigned>(tbb::info::default_concurrency()))
            limit.emplace(tbb::global_control::max_allowed_parallelism, capped);
        tbb::task_arena arena(static_cast<int>(capped));
        arena.execute(work);
        return;
    }
#else
    (void)threads;
#endif
    work();
}

void for_each_index(std::size_t count, const std::function<void(std::size_t)>& body) {
#ifdef KORAX_THREADS_TBB
    if (available() > 1 && count > 1) {
        char done = 0;
        tbb::parallel_for(std::size_t{0}, count, Handed<std::function<void(std::size_t)>>(body, done));
        returned(done);
        return;
    }
#endif
    for (std::size_t c = 0; c < count; ++c) body(c);
}

void for_each_piece(std::size_t n, std::size_t grain,
                    const std::function<void(std::size_t, std::size_t)>& body) {
#ifdef KORAX_THREADS_TBB
    if (available() > 1 && n > grain) {
        const auto piece = [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); };
        char done = 0;
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain), Handed<decltype(piece)>(piece, done));
        returned(done);
        return;
    }
#else
    (void)grain;
#endif
    if (n != 0) body(std::size_t{0}, n);
}

void side_by_side(std::span<const std::function<void()>> work) {
#ifdef KORAX_THREADS_TBB
    if (available() > 1 && work.size() > 1) {
        using Work = Handed<std::function<void()>>;
        char done = 0;
        // Two or three, as the reader and the report hand out, the way oneTBB invokes them.
        if (work.size() == 2) {
            tbb::parallel_invoke(Work(work[0], done), Work(work[1], done));
        } else if (work.size() == 3) {
            tbb::parallel_invoke(Work(work[0], done), Work(work[1], done), Work(work[2], done));
        } else {
            const auto one = [work](std::size_t i) { work[i](); };
            tbb::parallel_for(std::size_t{0}, work.size(), Handed<decltype(one)>(one, done));
        }
        returned(done);
        return;
    }
#endif
    for (const std::function<void()>& w : work) w();
}

#ifdef KORAX_THREADS_TBB
struct Background::Group {
    tbb::task_group tasks;
};
#else
struct Background::Group {};
#endif

Background::Background() : group_(std::make_unique<Group>()) {}

Background::~Background() {
    try {
        wait();
    } catch (...) {
    }
}

void Background::run(std::function<void()> work) {
    wait();
    work_ = std::move(work);
    const auto piece = [this] {
        acquire(this);
        try {
            work_();
        } catch (...) {
            error_ = std::current_exception();
        }
        release(&error_);
    };
    release(this);
#ifdef KORAX_THREADS_TBB
    // An arena of one thread keeps the whole run on it: the piece runs at once.
    if (available() > 1) {
        group_->tasks.run([piece] {
            place_once();
            tbb::this_task_arena::isolate(piece);
        });
        return;
    }
#endif
    piece();
}

void Background::wait() {
#ifdef KORAX_THREADS_TBB
    group_->tasks.wait();
#endif
    acquire(&error_);
    work_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace korax::threads
