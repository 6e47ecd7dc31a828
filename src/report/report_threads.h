// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's work on the threads of the oneTBB arena it is called in:
// korax-cli writes its report inside an arena of --jobs threads, so that
// --jobs 1 keeps it on the calling thread. Without oneTBB, or in an arena of one
// thread, the same pieces run one after another where they are called.
//
// Only the scheduling differs: each piece is the same loop in the same order on
// whichever thread runs it, so no sum changes in its last bit. For use inside
// src/report only.

#include <cstddef>

#ifdef KORAX_REPORT_PARALLEL
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>
#endif

#if defined(__SANITIZE_THREAD__)
#define KORAX_REPORT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORAX_REPORT_TSAN 1
#endif
#endif
#ifdef KORAX_REPORT_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace korax::report_threads {

// The threads the calling arena may use; 1 without oneTBB.
inline std::size_t available() {
#ifdef KORAX_REPORT_PARALLEL
    return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
#else
    return 1;
#endif
}

#ifdef KORAX_REPORT_PARALLEL

// oneTBB as installed is not built for ThreadSanitizer, which then cannot see
// the order it keeps: what a thread did before it handed out work happens
// before that work, and the work before the hand-out returns. A piece of work
// in this wrapper tells it, and nothing more: pieces gain no order among
// themselves. Each copy is its own mark, as its address is all a thread knows
// of it before the mark is taken.
template <typename Work>
class Handed {
public:
    // oneTBB keeps its tasks in memory it hands on between threads: a copy
    // first takes the mark its place's former occupant left when it went.
    Handed(const Work& work, char& done) : work_((acquire(this), &work)), done_(&done) { release(this); }
    Handed(const Handed& other) : work_((acquire(this), acquire(&other), other.work_)), done_(other.done_) {
        release(this);
    }
    Handed& operator=(const Handed&) = delete;
    ~Handed() { release(this); }

    template <typename... Args>
    void operator()(const Args&... args) const {
        acquire(this);
        (*work_)(args...);
        release(done_);
    }

    // The hand-out returns: all its work has happened.
    static void returned(char& done) { acquire(&done); }

private:
#ifdef KORAX_REPORT_TSAN
    static void acquire(const void* at) { __tsan_acquire(const_cast<void*>(at)); }
    static void release(const void* at) { __tsan_release(const_cast<void*>(at)); }
#else
    static void acquire(const void*) {}
    static void release(const void*) {}
#endif
    const Work* work_;
    char* done_;
};

#endif

// Every `work()` once, side by side where threads are free.
template <typename... Work>
void side_by_side(const Work&... work) {
#ifdef KORAX_REPORT_PARALLEL
    if constexpr (sizeof...(Work) > 1) {
        if (available() > 1) {
            char done = 0;
            tbb::parallel_invoke(Handed<Work>(work, done)...);
            Handed<void (*)()>::returned(done);
            return;
        }
    }
#endif
    (work(), ...);
}

// body(begin, end) over pieces of [0, n) of about `grain` or more, which
// together cover it once; for work whose pieces are independent of each other.
template <typename Body>
void for_each_piece(std::size_t n, std::size_t grain, const Body& body) {
#ifdef KORAX_REPORT_PARALLEL
    if (available() > 1 && n > grain) {
        const auto piece = [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); };
        char done = 0;
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain), Handed<decltype(piece)>(piece, done));
        Handed<decltype(piece)>::returned(done);
        return;
    }
#else
    (void)grain;
#endif
    if (n != 0) body(std::size_t{0}, n);
}

// body(c) for every c in [0, count), each exactly once.
template <typename Body>
void for_each_index(std::size_t count, const Body& body) {
#ifdef KORAX_REPORT_PARALLEL
    if (available() > 1 && count > 1) {
        char done = 0;
        tbb::parallel_for(std::size_t{0}, count, Handed<Body>(body, done));
        Handed<Body>::returned(done);
        return;
    }
#endif
    for (std::size_t c = 0; c < count; ++c) body(c);
}

}  // namespace korax::report_threads
