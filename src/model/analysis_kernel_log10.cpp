// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis_kernel_log10.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#ifdef KORAX_VECTOR_LOG10
#include <immintrin.h>

#include "model/analysis_kernel_log10_table.h"
#endif

namespace korax::detail {

#ifdef KORAX_VECTOR_LOG10

namespace {

// The constants of glibc's log10, to the bit.
constexpr double IVLN10 = 0x1.bcb7b1526e50ep-2;      // log10(e)
constexpr double LOG10_2HI = 0x1.34413509f6000p-2;   // log10(2), 44 bits
constexpr double LOG10_2LO = 0x1.9fef311f12b36p-42;  // the rest of log10(2)

// How far from a rounding boundary ln must lie for glibc's ln to round to the
// same double: beyond glibc's error before rounding and this ln's. For m within
// about 1/16 of 1 (every |ln| below 2^-5 and some above) glibc's is below 0.007
// units in the last place; elsewhere, from its table, below 0.0162 units of
// 2^-56, an absolute bound, which counts the more the smaller |ln| is. This
// ln's is below 0.001 units. Both bounds are taken with a margin.
constexpr double RELATIVE_SHARE = 0.5 - 0.01;  // of the gap between doubles
constexpr double TABLE_PATH_FROM = 0x1p-5;     // |ln| from which the absolute bound counts
constexpr double ABSOLUTE_ERROR = 0x1p-61;     // twice glibc's 0.0162 * 2^-56

// log10 of four doubles and a mask of the lanes whose result may differ from
// std::log10's (bit i for lane i). -ffp-contract=off keeps the products of
// glibc's final steps apart from its additions, as glibc computes them.
[[gnu::target("avx2,fma")]] inline __m256d log10_4(__m256d x, int& uncertain) {
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i biased = _mm256_srli_epi64(bits, 52);  // with the sign bit above the exponent
    const __m256i normal_positive = _mm256_and_si256(_mm256_cmpgt_epi64(biased, _mm256_setzero_si256()),
                                                     _mm256_cmpgt_epi64(_mm256_set1_epi64x(0x7ff), biased));
    // As glibc: m in [1, 2) for x >= 1 and in [0.5, 1) below; x = 2^y m.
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
    const __m256d e0 = _mm256_load_pd(&LOG_TABLE[index[0]].invc);
    const __m256d e1 = _mm256_load_pd(&LOG_TABLE[index[1]].invc);
    const __m256d e2 = _mm256_load_pd(&LOG_TABLE[index[2]].invc);
    const __m256d e3 = _mm256_load_pd(&LOG_TABLE[index[3]].invc);
    const __m256d e01_even = _mm256_unpacklo_pd(e0, e1), e01_odd = _mm256_unpackhi_pd(e0, e1);
    const __m256d e23_even = _mm256_unpacklo_pd(e2, e3), e23_odd = _mm256_unpackhi_pd(e2, e3);
    const __m256d invc = _mm256_permute2f128_pd(e01_even, e23_even, 0x20);
    const __m256d c_hi = _mm256_permute2f128_pd(e01_odd, e23_odd, 0x20);
    const __m256d c_lo = _mm256_permute2f128_pd(e01_even, e23_even, 0x31);

    // ln m = -ln(invc) + ln(1 + r), r exact; ln(1 + r) = r - r^2/2 + r^3 P(r), |r| < 2^-7.
    const __m256d r = _mm256_fmadd_pd(m, invc, _mm256_set1_pd(-1.0));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r2_err = _mm256_fmsub_pd(r, r, r2);
    const __m256d half = _mm256_set1_pd(-0.5);
    const __m256d h = _mm256_mul_pd(half, r2);
    const __m256d h_err = _mm256_mul_pd(half, r2_err);
    // P(r) = 1/3 - r/4 + ... + r^6/9, in Estrin's order for a shorter chain.
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d p01 = _mm256_fmadd_pd(r, _mm256_set1_pd(-1.0 / 4.0), _mm256_set1_pd(1.0 / 3.0));
    const __m256d p23 = _mm256_fmadd_pd(r, _mm256_set1_pd(-1.0 / 6.0), _mm256_set1_pd(1.0 / 5.0));
    const __m256d p45 = _mm256_fmadd_pd(r, _mm256_set1_pd(-1.0 / 8.0), _mm256_set1_pd(1.0 / 7.0));
    const __m256d p456 = _mm256_fmadd_pd(r2, _mm256_set1_pd(1.0 / 9.0), p45);
    const __m256d p = _mm256_fmadd_pd(r4, p456, _mm256_fmadd_pd(r2, p23, p01));
    const __m256d tail = _mm256_mul_pd(_mm256_mul_pd(r, r2), p);

    // (c_hi + r) + h with their rounding errors: c_hi and r may be of any size
    // against each other, h is always the smaller.
    const __m256d a = _mm256_add_pd(c_hi, r);
    const __m256d a_r = _mm256_sub_pd(a, c_hi);
    const __m256d a_err = _mm256_add_pd(_mm256_sub_pd(c_hi, _mm256_sub_pd(a, a_r)), _mm256_sub_pd(r, a_r));
    const __m256d b = _mm256_add_pd(a, h);
    const __m256d b_err = _mm256_sub_pd(h, _mm256_sub_pd(b, a));
    const __m256d lo =
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a_err, b_err), _mm256_add_pd(c_lo, h_err)), tail);
    const __m256d ln = _mm256_add_pd(b, lo);
    const __m256d ln_rest = _mm256_sub_pd(lo, _mm256_sub_pd(ln, b));

    // Certain where the rest is well inside half the gap below |ln| (the
    // smaller gap at a power of two). ln == 0 gives a NaN gap: not certain.
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d ln_abs = _mm256_andnot_pd(sign, ln);
    const __m256d below =
        _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(ln_abs), _mm256_set1_epi64x(1)));
    const __m256d gap = _mm256_sub_pd(ln_abs, below);
    const __m256d absolute = _mm256_and_pd(_mm256_cmp_pd(ln_abs, _mm256_set1_pd(TABLE_PATH_FROM), _CMP_GE_OQ),
                                           _mm256_set1_pd(ABSOLUTE_ERROR));
    const __m256d margin = _mm256_fmsub_pd(gap, _mm256_set1_pd(RELATIVE_SHARE), absolute);
    const __m256d certain = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, ln_rest), margin, _CMP_LT_OQ),
                                          _mm256_castsi256_pd(normal_positive));
    uncertain = ~_mm256_movemask_pd(certain) & 0xf;

    const __m256d z =
        _mm256_add_pd(_mm256_mul_pd(y, _mm256_set1_pd(LOG10_2LO)), _mm256_mul_pd(_mm256_set1_pd(IVLN10), ln));
    return _mm256_add_pd(z, _mm256_mul_pd(y, _mm256_set1_pd(LOG10_2HI)));
}

bool cpu_has_avx2_and_fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}

// Arguments in every table entry, at either end and inside, over the powers of
// two around 1 and far from it, and ones the vector log hands on.
bool sample_matches_libm() {
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    std::size_t n = 0;
    double sample[4];
    const auto check_group = [&] {
        double expected[4];
        for (std::size_t i = 0; i < 4; ++i) expected[i] = std::log10(sample[i]);
        log10_in_place_avx2(sample, 4);
        for (std::size_t i = 0; i < 4; ++i)
            if (std::bit_cast<std::uint64_t>(sample[i]) != std::bit_cast<std::uint64_t>(expected[i]))
                return false;
        return true;
    };
    for (std::uint64_t entry = 0; entry < 512; ++entry) {
        for (int k = 0; k < 4; ++k) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const std::uint64_t fraction = k == 0 ? 0 : k == 1 ? 0xfffffffffffu : state >> 20;
            const std::int64_t exponent =
                static_cast<std::int64_t>((state >> 8) % 12) - 6 + (k == 3 ? 300 : 0);
            sample[n++] = std::ldexp(std::bit_cast<double>((0x3feull << 52) + (entry << 44) + fraction),
                                     static_cast<int>(exponent));
            if (n == 4) {
                if (!check_group()) return false;
                n = 0;
            }
        }
    }
    const double odd[] = {1.0, 10.0, 0.0, -1.0, 0x1p-1074, INFINITY, NAN, 0x1.fffffffffffffp1023};
    for (std::size_t i = 0; i < 8; i += 4) {
        for (std::size_t j = 0; j < 4; ++j) sample[j] = odd[i + j];
        if (!check_group()) return false;
    }
    return true;
}

}  // namespace

// In chunks of 64: the vector pass first, keeping the arguments aside, then
// std::log10 for the uncertain lanes, so that no mispredicted branch stalls the
// vector pass between groups.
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
            values[start + k] = std::log10(aside[k]);
        }
    }
}

bool vector_log10_matches_libm() {
    static const bool matches = cpu_has_avx2_and_fma() && sample_matches_libm();
    return matches;
}

#endif

void log10_in_place(double* values, std::size_t count) {
#ifdef KORAX_VECTOR_LOG10
    if (vector_log10_matches_libm()) {
        log10_in_place_avx2(values, count);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) values[i] = std::log10(values[i]);
}

}  // namespace korax::detail
