// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's work on the threads of the arena it is called in (threads/
// thread_policy.h): korax-cli writes its report inside an arena of --jobs
// threads, so that --jobs 1 keeps it on the calling thread. For use inside
// src/report only.

#include "threads/thread_policy.h"

namespace korax {
namespace report_threads = threads;
}  // namespace korax
