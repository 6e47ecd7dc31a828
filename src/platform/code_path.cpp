// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/code_path.h"

#include <cstdlib>
#include <cstring>

namespace korax {

CodePath requested_code_path() {
    static const CodePath path = [] {
        const char* value = std::getenv("KORAX_KERNEL");
        return value != nullptr && std::strcmp(value, "generic") == 0 ? CodePath::generic : CodePath::vector;
    }();
    return path;
}

bool cpu_has_avx2() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

bool cpu_has_fma() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace korax
