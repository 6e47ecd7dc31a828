// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_threads.h"

#ifdef KORAX_TEST_TBB
#include <tbb/task_arena.h>
#endif

namespace korax::test {

void in_arena(int threads, const std::function<void()>& body) {
#ifdef KORAX_TEST_TBB
    tbb::task_arena arena(threads);
    // execute() returns only when the body has finished, so what the body captured by reference is
    // still alive.
    arena.execute(body);
#else
    (void)threads;
    body();
#endif
}

}  // namespace korax::test
