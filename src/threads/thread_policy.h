// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that decides how many threads a run uses (korax-cli --jobs) and
// that runs work on them, in oneTBB arenas. The reader, the batch analysis and
// the report ask it; none of them sees oneTBB. Each thread that takes part in
// parallel work is placed once on a CPU of its own where the system allows it.
//
// Without oneTBB every function here runs its work on the calling thread, in
// order, and a run uses one thread whatever was asked.
//
// Only the scheduling differs between thread counts: each piece of work is the
// same call on whichever thread runs it, so results that are kept per piece and
// folded in order afterwards do not change in their last bit.

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <span>

namespace korax::threads {

// Whether this build runs work on several threads at all.
bool parallel_build();

// The most threads a run may be given (`--jobs`): more than cores is allowed,
// and beyond this many a thread's stack costs more than it brings.
inline constexpr unsigned MAX_JOBS = 1024;

// The threads a run uses for `--jobs N`: N, or one per core this process may use
// (affinity mask, cgroups) for 0. Always 1 without oneTBB.
unsigned for_jobs(unsigned jobs);

// The threads the calling arena may use; 1 without oneTBB.
std::size_t available();

// `work` on the calling thread with `threads` threads at hand, so that what it
// runs in parallel uses that many: in the calling arena when it has as many (an
// arena within it would leave its workers idle beside the new one's), else in an
// arena of its own. 0 keeps the calling arena.
void in_arena(unsigned threads, const std::function<void()>& work);

// body(c) for every c in [0, count), each exactly once, on the threads of the
// calling arena.
void for_each_index(std::size_t count, const std::function<void(std::size_t)>& body);

// body(begin, end) over pieces of [0, n) of about `grain` or more, which together
// cover it once; for work whose pieces are independent of each other.
void for_each_piece(std::size_t n, std::size_t grain,
                    const std::function<void(std::size_t, std::size_t)>& body);

// Every work[i]() once, side by side where threads are free.
void side_by_side(std::span<const std::function<void()>> work);

template <typename... Work>
void side_by_side(const Work&... work) {
    if constexpr (sizeof...(Work) == 1) {
        (work(), ...);
    } else {
        const std::array<std::function<void()>, sizeof...(Work)> all{
            std::function<void()>(std::cref(work))...};
        side_by_side(std::span<const std::function<void()>>(all));
    }
}

// Work that runs beside its caller's, one piece at a time: `run` hands a piece
// on to a thread of the calling arena, `wait` returns once it has run and
// rethrows what it threw. A piece runs isolated: while it waits for parallel
// work of its own, its thread takes no other work of the caller's, which might
// be waiting for this very piece. In an arena of one thread, and without
// oneTBB, `run` runs the piece at once, and `wait` rethrows.
class Background {
public:
    Background();
    ~Background();  // waits, and drops an error nobody waited for
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void run(std::function<void()> work);
    void wait();

private:
    struct Group;
    std::unique_ptr<Group> group_;
    std::function<void()> work_;
    std::exception_ptr error_;
};

}  // namespace korax::threads
