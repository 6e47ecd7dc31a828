// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis_kernel.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <type_traits>

#include "model/analysis_reference.h"
#include "model/levels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define KORAX_AVX2_KERNEL 1
#include <immintrin.h>
#endif

// Every operation below is the one the reference performs, on the same operands
// in the same order: sums run in band or frequency order, no product is fused
// into an addition (the file is built with -ffp-contract=off), and libm is
// called with the arguments the reference passes.

namespace korax {

SettingsTerms::SettingsTerms(const AnalysisSettings& s) : settings(s), crest_db(s.crest) {
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        noise_intensity[k] = level_to_intensity(s.noise_levels[k]);
        threshold_intensity[k] = s.apply_thresh ? level_to_intensity(LRS_VALUES[k]) : 0.0;
    }
}

const SettingsTerms& settings_terms(const AnalysisSettings& settings) {
    // Trivially destructible: mingw runs no thread_local destructor safely (see analyze_avx2).
    static_assert(std::is_trivially_destructible_v<std::optional<SettingsTerms>>);
    thread_local std::optional<SettingsTerms> last;
    if (!last || !(last->settings == settings)) last.emplace(settings);
    return *last;
}

#ifdef KORAX_AVX2_KERNEL

namespace {

// Seven bands in two vectors of four; the eighth lane is padding.
constexpr std::size_t LANES = 8;
using Lanes = std::array<double, LANES>;

// 2 pi f for each modulation frequency, folded as the reference's
// 2.0 * pi * f is, from the left.
constexpr std::array<double, FMOD_VALUES.size()> OMEGA = [] {
    std::array<double, FMOD_VALUES.size()> w{};
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = 2.0 * std::numbers::pi * FMOD_VALUES[i];
    return w;
}();

// MTI_unw of every band: the mean over the modulation frequencies of the
// transmission index of m_oct(f) x corr. The indices that are not clamped get
// their log10 in one pass between two vector passes, so that the calls do not
// wait on one another.
__attribute__((target("avx2"))) void band_mtis_avx2(const Lanes& base_s, const Lanes& corr, Lanes& mti) {
    constexpr std::size_t F = FMOD_VALUES.size();
    alignas(32) double ti[F][LANES];
    alignas(32) double value[F][LANES];      // the ratio m / (1 - m), then its log10
    alignas(32) double needs_log[F][LANES];  // all bits set where the index comes from log10

    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d low = _mm256_set1_pd(TI_RATIO_LOW);
    const __m256d high = _mm256_set1_pd(TI_RATIO_HIGH);
    const __m256d mtf = _mm256_set1_pd(MTF_CONSTANT);

    for (std::size_t half = 0; half < 2; ++half) {
        const __m256d b = _mm256_loadu_pd(base_s.data() + 4 * half);
        const __m256d c = _mm256_loadu_pd(corr.data() + 4 * half);
        for (std::size_t f = 0; f < F; ++f) {
            const __m256d x = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(OMEGA[f]), b), mtf);
            // min(v, 1) gives 1 for v >= 1 and for NaN, as std::min(1.0, v) does.
            const __m256d m_oct = _mm256_min_pd(
                _mm256_div_pd(one, _mm256_sqrt_pd(_mm256_add_pd(one, _mm256_mul_pd(x, x)))), one);
            const __m256d m = _mm256_mul_pd(m_oct, c);
            const __m256d below_one = _mm256_cmp_pd(m, one, _CMP_LT_OQ);  // false for NaN
            const __m256d r = _mm256_div_pd(m, _mm256_sub_pd(one, m));
            const __m256d is_low = _mm256_cmp_pd(r, low, _CMP_LT_OQ);
            const __m256d is_high = _mm256_cmp_pd(r, high, _CMP_GT_OQ);
            // m >= 1 or NaN: 1; else a ratio below the bound: 0; above: 1; between: from log10.
            const __m256d t = _mm256_blendv_pd(one, _mm256_blendv_pd(zero, one, is_high), below_one);
            const __m256d between = _mm256_andnot_pd(_mm256_or_pd(is_low, is_high), below_one);
            _mm256_store_pd(&ti[f][4 * half], t);
            _mm256_store_pd(&value[f][4 * half], r);
            _mm256_store_pd(&needs_log[f][4 * half], between);
        }
    }

    // Gathered first: a branch per index would be mispredicted about every other time.
    std::uint8_t gathered[F * LANES];
    std::size_t n = 0;
    for (std::size_t i = 0; i < F * LANES; ++i) {
        gathered[n] = static_cast<std::uint8_t>(i);
        n += std::bit_cast<std::uint64_t>((&needs_log[0][0])[i]) & 1u;
    }
    double* const values = &value[0][0];
    for (std::size_t j = 0; j < n; ++j) values[gathered[j]] = std::log10(values[gathered[j]]);

    const __m256d ten = _mm256_set1_pd(10.0);
    const __m256d fifteen = _mm256_set1_pd(15.0);
    const __m256d thirty = _mm256_set1_pd(30.0);
    const __m256d count = _mm256_set1_pd(static_cast<double>(F));
    for (std::size_t half = 0; half < 2; ++half) {
        __m256d sum = zero;
        for (std::size_t f = 0; f < F; ++f) {
            const __m256d snr_db = _mm256_mul_pd(ten, _mm256_load_pd(&value[f][4 * half]));
            __m256d from_log = _mm256_div_pd(_mm256_add_pd(snr_db, fifteen), thirty);
            // Clamped as transmission_index_of_ratio does; NaN stays NaN.
            from_log = _mm256_blendv_pd(from_log, zero, _mm256_cmp_pd(from_log, zero, _CMP_LT_OQ));
            from_log = _mm256_blendv_pd(from_log, one, _mm256_cmp_pd(from_log, one, _CMP_GT_OQ));
            const __m256d t = _mm256_blendv_pd(_mm256_load_pd(&ti[f][4 * half]), from_log,
                                               _mm256_load_pd(&needs_log[f][4 * half]));
            sum = _mm256_add_pd(sum, t);
        }
        _mm256_storeu_pd(mti.data() + 4 * half, _mm256_div_pd(sum, count));
    }
}

bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool HAS_AVX2 = cpu_has_avx2();

// A pure function of one double, remembered per thread in a direct-mapped table
// keyed by the argument's bits, so that a repeated argument gives the very value
// the function gave. Exports write modulation values and levels with few
// decimals, so the same arguments come back thousands of times in a long series.
template <double (*Fn)(double), unsigned SlotsLog2>
class Remembered {
public:
    Remembered() { slots_.fill({0, Fn(0.0)}); }  // key 0 is the bits of +0.0

    double operator()(double x) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        Slot& slot = slots_[(bits * 0x9e3779b97f4a7c15u) >> (64 - SlotsLog2)];
        if (slot.key != bits) slot = {bits, Fn(x)};
        return slot.value;
    }

private:
    struct Slot {
        std::uint64_t key;
        double value;
    };
    std::array<Slot, std::size_t{1} << SlotsLog2> slots_;
};

struct Memos {
    Remembered<transform_mti, 11> decay_time;
    Remembered<level_to_intensity, 13> intensity;
};

TestPointResult analyze_avx2(const TestPointBlock& block, const SettingsTerms& terms) {
    const AnalysisSettings& s = terms.settings;
#ifdef __MINGW32__
    // mingw's emulated TLS frees a thread's variables before it runs their
    // destructors: a unique_ptr here frees garbage when the thread ends. The
    // emulated TLS is allocated on first use, on the heap, and Memos has no
    // destructor to run.
    static_assert(std::is_trivially_destructible_v<Memos>);
    thread_local Memos memo;
#else
    thread_local const std::unique_ptr<Memos> memos = std::make_unique<Memos>();  // 160 kB, off the stack
    Memos& memo = *memos;
#endif
    TestPointResult r;

    BandValues Is{}, signal_and_noise{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        double level = block.SPL[k] - terms.crest_db;
        if (s.apply_speech) level += SPEECH_LEVEL_REDUCTION[k];
        r.SPLs[k] = level;
        Is[k] = memo.intensity(level);
        signal_and_noise[k] = Is[k] + terms.noise_intensity[k];
    }

    BandValues Imasklo{};
    if (s.apply_mask) {
        for (std::size_t k = 1; k < BAND_COUNT; ++k)
            Imasklo[k] = calc_fmask(intensity_to_level(signal_and_noise[k])) * signal_and_noise[k - 1];
    }

    Lanes base_s{}, corr{}, mti{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        corr[k] = Is[k] / (signal_and_noise[k] + terms.threshold_intensity[k] + Imasklo[k]);
        base_s[k] = memo.decay_time(block.mti_raw[k]);
    }
    band_mtis_avx2(base_s, corr, mti);
    for (std::size_t k = 0; k < BAND_COUNT; ++k) r.MTI_unw[k] = mti[k];

    r.STIr = weighted_sti(r.MTI_unw);
    // The Z total adds the same intensities in the same order as total_level would.
    double z_sum = 0.0;
    for (double i : Is) z_sum += i;
    r.Z = intensity_to_level(z_sum);
    // As total_level(SPLs, A_WEIGHTING) adds them.
    double a_sum = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) a_sum += memo.intensity(r.SPLs[k] + A_WEIGHTING[k]);
    r.A = intensity_to_level(a_sum);
    return r;
}

}  // namespace

bool vector_kernel_available() { return HAS_AVX2; }

TestPointResult analyze_with_terms(const TestPointBlock& block, const SettingsTerms& terms) {
    return HAS_AVX2 ? analyze_avx2(block, terms) : analyze_test_point_reference(block, terms.settings);
}

#else

bool vector_kernel_available() { return false; }

TestPointResult analyze_with_terms(const TestPointBlock& block, const SettingsTerms& terms) {
    return analyze_test_point_reference(block, terms.settings);
}

#endif

void analyze_batch(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                   std::span<TestPointResult> results) {
    const SettingsTerms terms(settings);
    for (std::size_t i = 0; i < blocks.size(); ++i) results[i] = analyze_with_terms(blocks[i], terms);
}

}  // namespace korax
