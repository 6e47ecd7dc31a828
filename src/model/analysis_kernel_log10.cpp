// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis_kernel_log10.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "model/rounded_math.h"
#include "platform/code_path.h"

#ifdef KORAX_VECTOR_LOG10
#include <immintrin.h>

#include "model/rounded_math_tables.h"
#endif

namespace korax::detail {

#ifdef KORAX_VECTOR_LOG10

namespace {

// As in log10_double_double (rounded_math.cpp), with a shorter series and
// the products' rounding errors from FMAs.
constexpr double LOG10_2_HI = 0x1.34413509f6000p-2;
constexpr double LOG10_2_LO = 0x1.9fef311f12b36p-42;
constexpr double LOG10_E_HI = 0x1.bcb7b1526e50ep-2, LOG10_E_LO = 0x1.95355baaafad3p-57;

// A bound on the error of log10_4, relative to its result: the series left
// out is below 2^-73 of r, r^3 P(r) (below 2^-15.5 |r|) is within four
// roundings, 2^-50.5 of itself, and the rest as in log10_double_double: below
// 2^-65.5 of ln(1 + r) and, as there, of the result, with room. About one lane
// in 2000 is left open and taken by rounded_log10.
constexpr double VECTOR_LOG10_ERROR = 0x1p-64;

struct Pair {
    __m256d hi, lo;
};

[[gnu::target("avx2,fma")]] inline Pair fast_two_sum(__m256d a, __m256d b) {
    const __m256d s = _mm256_add_pd(a, b);
    return {s, _mm256_sub_pd(b, _mm256_sub_pd(s, a))};
}

[[gnu::target("avx2,fma")]] inline Pair two_product(__m256d a, __m256d b) {
    const __m256d p = _mm256_mul_pd(a, b);
    return {p, _mm256_fmsub_pd(a, b, p)};
}

[[gnu::target("avx2,fma")]] inline __m256d times(double c, __m256d v) {
    return _mm256_mul_pd(_mm256_set1_pd(c), v);
}

// c0 + c1 r.
[[gnu::target("avx2,fma")]] inline __m256d linear(__m256d r, double c0, double c1) {
    return _mm256_fmadd_pd(r, _mm256_set1_pd(c1), _mm256_set1_pd(c0));
}

// log10 of four doubles and a mask of the lanes whose rounding is open or
// whose argument is not a positive normal double (bit i for lane i).
[[gnu::target("avx2,fma")]] inline __m256d log10_4(__m256d x, int& uncertain) {
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i biased = _mm256_srli_epi64(bits, 52);  // with the sign bit above the exponent
    const __m256i normal_positive = _mm256_and_si256(_mm256_cmpgt_epi64(biased, _mm256_setzero_si256()),
                                                     _mm256_cmpgt_epi64(_mm256_set1_epi64x(0x7ff), biased));
    // m in [1, 2) for x >= 1 and in [0.5, 1) below; x = 2^y m.
    const __m256i below_one = _mm256_cmpgt_epi64(_mm256_set1_epi64x(0x3ff), biased);
    const __m256i m_bits = _mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffff)),
        _mm256_add_epi64(_mm256_set1_epi64x(0x3ff0000000000000), _mm256_slli_epi64(below_one, 52)));
    const __m256d m = _mm256_castsi256_pd(m_bits);
    const __m256i y_int = _mm256_sub_epi64(_mm256_sub_epi64(biased, _mm256_set1_epi64x(0x3ff)), below_one);
    const __m256d y =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(y_int, _mm256_set1_epi64x(0x4338000000000000))),
                      _mm256_set1_pd(0x1.8p52));

    // The table entry of m: the last bit of its exponent and the top eight of its fraction.
    const __m256i entry = _mm256_and_si256(_mm256_srli_epi64(m_bits, 44), _mm256_set1_epi64x(0x1ff));
    alignas(32) std::uint64_t index[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), entry);
    // Four loads and a transpose: gathers are slow on some processors.
    const __m256d e0 = _mm256_load_pd(&LOG10_TABLE[index[0]].invc);
    const __m256d e1 = _mm256_load_pd(&LOG10_TABLE[index[1]].invc);
    const __m256d e2 = _mm256_load_pd(&LOG10_TABLE[index[2]].invc);
    const __m256d e3 = _mm256_load_pd(&LOG10_TABLE[index[3]].invc);
    const __m256d e01_even = _mm256_unpacklo_pd(e0, e1), e01_odd = _mm256_unpackhi_pd(e0, e1);
    const __m256d e23_even = _mm256_unpacklo_pd(e2, e3), e23_odd = _mm256_unpackhi_pd(e2, e3);
    const __m256d invc = _mm256_permute2f128_pd(e01_even, e23_even, 0x20);
    const __m256d neg_log10_hi = _mm256_permute2f128_pd(e01_odd, e23_odd, 0x20);
    const __m256d neg_log10_lo = _mm256_permute2f128_pd(e01_even, e23_even, 0x31);

    // ln(1 + r) = r - r^2/2 + r^3 P(r), P(r) = 1/3 - r/4 + ... - r^7/10 in
    // Estrin's order, r^2/2 exact: see VECTOR_LOG10_ERROR.
    const __m256d r = _mm256_fmadd_pd(m, invc, _mm256_set1_pd(-1.0));  // exact
    const Pair square = two_product(r, r);
    const __m256d r4 = _mm256_mul_pd(square.hi, square.hi);
    const __m256d p_low =
        _mm256_fmadd_pd(square.hi, linear(r, 1.0 / 5, -1.0 / 6), linear(r, 1.0 / 3, -1.0 / 4));
    const __m256d p_high =
        _mm256_fmadd_pd(square.hi, linear(r, 1.0 / 9, -1.0 / 10), linear(r, 1.0 / 7, -1.0 / 8));
    const __m256d p = _mm256_fmadd_pd(r4, p_high, p_low);
    const __m256d tail = _mm256_mul_pd(_mm256_mul_pd(square.hi, r), p);
    const Pair c = fast_two_sum(r, times(-0.5, square.hi));
    const __m256d ln_lo = _mm256_add_pd(c.lo, _mm256_fmadd_pd(_mm256_set1_pd(-0.5), square.lo, tail));

    const Pair scaled = two_product(c.hi, _mm256_set1_pd(LOG10_E_HI));
    const __m256d scaled_lo = _mm256_fmadd_pd(_mm256_set1_pd(LOG10_E_HI), ln_lo,
                                              _mm256_fmadd_pd(_mm256_set1_pd(LOG10_E_LO), c.hi, scaled.lo));

    const Pair head = fast_two_sum(times(LOG10_2_HI, y), neg_log10_hi);  // as log10_double_double
    const Pair sum = fast_two_sum(head.hi, scaled.hi);
    const __m256d rest =
        _mm256_add_pd(_mm256_add_pd(head.lo, sum.lo),
                      _mm256_add_pd(_mm256_add_pd(scaled_lo, neg_log10_lo), times(LOG10_2_LO, y)));
    const Pair result = fast_two_sum(sum.hi, rest);

    // rounds_to_hi, lane by lane.
    const __m256d room = times(VECTOR_LOG10_ERROR, _mm256_andnot_pd(_mm256_set1_pd(-0.0), result.hi));
    const __m256d up = _mm256_add_pd(result.hi, _mm256_add_pd(result.lo, room));
    const __m256d down = _mm256_add_pd(result.hi, _mm256_sub_pd(result.lo, room));
    const __m256d certain = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(up, result.hi, _CMP_EQ_OQ), _mm256_cmp_pd(down, result.hi, _CMP_EQ_OQ)),
        _mm256_castsi256_pd(normal_positive));
    uncertain = ~_mm256_movemask_pd(certain) & 0xf;
    return result.hi;
}

}  // namespace

// In chunks of 64: the vector pass first, keeping the arguments aside, then
// rounded_log10 for the uncertain lanes, so that no mispredicted branch stalls
// the vector pass between groups.
[[gnu::target("avx2,fma")]] void log10_in_place_avx2(double* values, std::size_t count) {
    constexpr std::size_t CHUNK = 64;
    alignas(32) double aside[CHUNK];
    for (std::size_t start = 0; start < count; start += CHUNK) {
        const std::size_t end = std::min(count, start + CHUNK);
        std::uint64_t uncertain = 0;
        std::size_t i = start;
        for (; i + 4 <= end; i += 4) {
            const __m256d x = _mm256_loadu_pd(values + i);
            _mm256_store_pd(aside + (i - start), x);
            int lanes = 0;
            _mm256_storeu_pd(values + i, log10_4(x, lanes));
            uncertain |= static_cast<std::uint64_t>(lanes) << (i - start);
        }
        if (i < end) {
            alignas(32) double rest[4] = {3.0, 3.0, 3.0, 3.0};  // padding, never written back
            for (std::size_t j = i; j < end; ++j) rest[j - i] = values[j];
            const __m256d x = _mm256_load_pd(rest);
            _mm256_store_pd(aside + (i - start), x);
            int lanes = 0;
            _mm256_store_pd(rest, log10_4(x, lanes));
            for (std::size_t j = i; j < end; ++j) values[j] = rest[j - i];
            uncertain |= static_cast<std::uint64_t>(lanes & ((1 << (end - i)) - 1)) << (i - start);
        }
        for (; uncertain != 0; uncertain &= uncertain - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(uncertain));
            values[start + k] = rounded_log10(aside[k]);
        }
    }
}

#endif

void log10_in_place(double* values, std::size_t count) {
#ifdef KORAX_VECTOR_LOG10
    if (cpu_has_avx2() && cpu_has_fma()) {
        log10_in_place_avx2(values, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) values[i] = rounded_log10(values[i]);
}

}  // namespace korax::detail
