// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// log10 of many doubles, four at a time with AVX2 and FMA where the processor
// has them, giving rounded_log10's bits (the correctly rounded log10): the
// same double-double evaluation and rounding test, vectorised; the lanes whose
// rounding the test leaves open, and any argument that is not a positive
// normal double, take rounded_log10.

#include <cstddef>

#include "model/analysis_kernel.h"

#ifdef KORAX_AVX2_KERNEL
#define KORAX_VECTOR_LOG10 1
#endif

namespace korax::detail {

// values[i] = rounded_log10(values[i]) for every i < count.
void log10_in_place(double* values, std::size_t count);

#ifdef KORAX_VECTOR_LOG10
// The same with the vector log; only where the processor runs AVX2 and FMA
// (cpu_has_avx2() and cpu_has_fma()).
void log10_in_place_avx2(double* values, std::size_t count);
#endif

}  // namespace korax::detail
