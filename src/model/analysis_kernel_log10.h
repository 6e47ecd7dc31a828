// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// log10 of many doubles four at a time with AVX2, giving glibc's std::log10 to
// the bit. glibc computes log10(x) as y * log10(2) low + log10(e) * ln m + y *
// log10(2) high, with x = 2^y m, from its ln, which is off by less than 0.007
// units in the last place near 1 and 0.0162 units of 2^-56 elsewhere before
// rounding. Here ln m is worked out to about 2^-60 of itself, rounded, and kept
// where it lies farther than twice those bounds from a rounding boundary: there
// glibc's ln rounds to the same double. The other lanes (about one in twenty),
// and any argument that is not a positive normal double, take std::log10.
//
// Other C libraries compute log10 otherwise: the vector log is built for glibc
// only, and used only where a sample of arguments agrees with std::log10 to the
// bit in this process.

#include <cstddef>

#include "model/analysis_kernel.h"

#if defined(KORAX_AVX2_KERNEL) && defined(__GLIBC__)
#define KORAX_VECTOR_LOG10 1
#endif

namespace korax::detail {

// values[i] = std::log10(values[i]) for every i < count.
void log10_in_place(double* values, std::size_t count);

#ifdef KORAX_VECTOR_LOG10
// The same with the vector log; only where the processor runs AVX2 and FMA.
void log10_in_place_avx2(double* values, std::size_t count);

// Whether log10_in_place_avx2 gives std::log10's bits on a sample of arguments
// over the whole table and outside it; tried once. False without AVX2 and FMA.
bool vector_log10_matches_libm();
#endif

}  // namespace korax::detail
