// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which implementation the fast paths of the analysis and the reader take. Every
// fast path has a portable one beside it that every build compiles and tests
// run; KORAX_KERNEL=generic in the environment (read once, at the first call)
// makes the program take the portable ones, to compare or to rule a fast path out.

namespace korax {

enum class CodePath { generic, vector };

// `vector` unless KORAX_KERNEL is "generic"; whether the processor has the
// instructions a vector path needs is for that path to ask (cpu_has_avx2).
CodePath requested_code_path();

// Whether this processor runs AVX2 code; false on other architectures.
bool cpu_has_avx2();

// Whether this processor has fused multiply-add (FMA3); false on other architectures.
bool cpu_has_fma();

}  // namespace korax
