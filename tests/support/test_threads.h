// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running code on a given number of threads, as korax-cli --jobs does.

#include <functional>

namespace korax::test {

// `body` on the calling thread inside a oneTBB arena of `threads` threads, so
// that what it runs in parallel uses that many; without oneTBB just `body`.
void in_arena(int threads, const std::function<void()>& body);

}  // namespace korax::test
