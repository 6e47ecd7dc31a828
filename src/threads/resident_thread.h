// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One thread for work that calls into Qt off the GUI thread (the window's
// exports), started once and never ended: it lives until the process does.
//
// mingw-w64 runs a thread's thread_local destructors as the thread ends, and
// its emulated TLS may free their storage before they run: each destructor
// then reads freed memory. Qt Core has such a variable, the PCRE2 JIT stack of
// QRegularExpression, which any match on a thread sets up (QDir's name filters
// match with it); a thread that used it faults as it ends. A thread that never
// ends runs no such destructor.

#include <functional>

namespace korax::threads {

// Runs `work` on the resident thread once the work handed to it before has run;
// the thread starts at the first call. `work` must not throw. Throws
// std::system_error when the thread cannot be started (the next call tries again).
void run_on_resident_thread(std::function<void()> work);

}  // namespace korax::threads
