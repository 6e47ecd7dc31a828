// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/code_path.h"

#include <cstdlib>
#include <cstring>

namespace korax {

// Tells which implementation the fast paths should take and what the processor can run. Each
// answer sits in a function-local static, so it is worked out at the first call, even with several
// threads calling, and later changes to the environment have no effect.
CodePath requested_code_path() {
    static const CodePath path = [] {
        const char* value = std::getenv("KORAX_KERNEL");
        return value != nullptr && std::strcmp(value, "generic") == 0 ? CodePath::generic : CodePath::vector;
    }();
    return path;
}

namespace {

// What the processor offers beyond the baseline, asked once.
struct CpuFeatures {
    bool avx2 = false, fma = false;
};

const CpuFeatures& cpu_features() {
    static const CpuFeatures features = [] {
        // Both flags stay false where the x86 check is not compiled in.
        CpuFeatures found;
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
        __builtin_cpu_init();
        found.avx2 = __builtin_cpu_supports("avx2") != 0;
        found.fma = __builtin_cpu_supports("fma") != 0;
#endif
        return found;
    }();
    return features;
}

}  // namespace

bool cpu_has_avx2() { return cpu_features().avx2; }

bool cpu_has_fma() { return cpu_features().fma; }

}  // namespace korax
