// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running code on a given number of threads, as korax-cli --jobs does.

#include <functional>

#include "threads/thread_policy.h"

namespace korax::test {

// `body` on the calling thread inside a oneTBB arena of `threads` threads, so
// that what it runs in parallel uses that many; without oneTBB just `body`.
inline void in_arena(int threads, const std::function<void()>& body) {
    threads::in_arena(static_cast<unsigned>(threads), body);
}

}  // namespace korax::test
