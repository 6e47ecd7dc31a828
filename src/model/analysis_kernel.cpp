// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis_kernel.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "model/analysis_formulas.h"
#include "model/analysis_kernel_log10.h"
#include "model/levels.h"
#include "model/rounded_math.h"

#ifdef KORAX_AVX2_KERNEL
#include <immintrin.h>
#endif

namespace korax {

SettingsTerms::SettingsTerms(const AnalysisSettings& s) : settings(s), crest_db(s.crest) {
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        noise_intensity[k] = level_to_intensity(s.noise_levels[k]);
        threshold_intensity[k] = hearing_threshold_intensity(s.apply_thresh, k);
    }
}

const SettingsTerms& settings_terms(const AnalysisSettings& settings) {
    // Trivially destructible: mingw runs no thread_local destructor safely (see analyze_avx2).
    static_assert(std::is_trivially_destructible_v<std::optional<SettingsTerms>>);
    thread_local std::optional<SettingsTerms> last;
    if (!last || !(last->settings == settings)) last.emplace(settings);
    return *last;
}

namespace {

// Seven bands in two vectors of four; the eighth lane is padding.
constexpr std::size_t LANES = 8;
using Lanes = std::array<double, LANES>;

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

constexpr std::size_t MODULATIONS = MODULATION_OMEGA.size();

// The room's share of a band's modulation at every modulation frequency, for a
// modulation value as read: m_oct(omega, transform_mti(mti_raw)) in the order
// of MODULATION_OMEGA. It depends on that value alone and takes most of the
// divisions and square roots of a band, so it is remembered with its key.
struct alignas(64) ModulationRow {
    std::uint64_t key = 0;  // the bits of mti_raw
    std::array<double, MODULATIONS> m{};
};

ModulationRow modulation_row(double mti_raw) {
    ModulationRow row;
    row.key = std::bit_cast<std::uint64_t>(mti_raw);
    const double base_s = transform_mti(mti_raw);
    for (std::size_t f = 0; f < MODULATIONS; ++f) row.m[f] = m_oct(MODULATION_OMEGA[f], base_s);
    return row;
}

// Modulation rows remembered per thread, two to a slot (the newer first), so
// that two values that meet in a slot both stay. A row is copied out before
// the next look-up, which may move it.
template <unsigned SlotsLog2>
class RememberedRows {
public:
    RememberedRows() { slots_.fill(modulation_row(0.0)); }  // key 0 is the bits of +0.0

    const ModulationRow& operator()(double mti_raw) {
        const auto bits = std::bit_cast<std::uint64_t>(mti_raw);
        ModulationRow* const pair =
            &slots_[((bits * 0x9e3779b97f4a7c15u) >> (64 - SlotsLog2)) & ~std::size_t{1}];
        if (pair[0].key == bits) return pair[0];
        if (pair[1].key == bits) return pair[1];
        pair[1] = pair[0];
        pair[0] = modulation_row(mti_raw);
        return pair[0];
    }

private:
    std::array<ModulationRow, std::size_t{1} << SlotsLog2> slots_;
};

// Levels written with one decimal give a few thousand combined intensities
// per band and settings, and so as many masking factors; modulation values with
// three decimals 901 rows. The tables are some times larger, so that few of
// these share a slot and push each other out.
struct Memos {
    RememberedRows<11> modulation;
    Remembered<level_to_intensity, 13> intensity;
    Remembered<masking_factor, 14> masking;
};

Memos& thread_memos() {
#ifdef __MINGW32__
    // mingw's emulated TLS frees a thread's variables before it runs their
    // destructors: a unique_ptr here frees garbage when the thread ends. The
    // emulated TLS is allocated on first use, on the heap, and Memos has no
    // destructor to run.
    static_assert(std::is_trivially_destructible_v<Memos>);
    thread_local Memos memos;
    return memos;
#else
    thread_local const std::unique_ptr<Memos> memos = std::make_unique<Memos>();  // too large for a stack
    return *memos;
#endif
}

// The modulation rows of a test point's bands, as lanes per modulation
// frequency; the padding lane is the row of a decay time of 0 (all 1).
struct alignas(32) ModulationLanes {
    std::array<Lanes, MODULATIONS> at;
};

// Both paths: they differ only in how the band MTIs come from the modulation
// rows and the correction factors (lanes 0..6), and in how several log10 are
// taken at once (Log10Many: values[i] = log10(values[i]) for i < count).
template <void (*BandMtis)(const ModulationLanes& m_oct, const Lanes& corr, Lanes& mti),
          void (*Log10Many)(double* values, std::size_t count)>
TestPointResult analyze_remembered(const TestPointBlock& block, const SettingsTerms& terms) {
    const AnalysisSettings& s = terms.settings;
    Memos& memo = thread_memos();

    // The fields are filled in locals and the result built once at the end: a
    // result declared first is cleared first (a string instruction per test point).
    BandValues SPLs{}, Is{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        SPLs[k] = corrected_band_level(block.SPL[k], terms.crest_db, s.apply_speech, k);
        Is[k] = memo.intensity(SPLs[k]);
    }

    // The two totals' logarithms in one batch.
    std::array<double, 2> log10s = {intensity_sum(Is),
                                    weighted_intensity_sum(SPLs, A_WEIGHTING, memo.intensity)};
    Log10Many(log10s.data(), log10s.size());
    const BandValues Imasklo = s.apply_mask
                                   ? masking_of_combined(combined_intensities(Is, terms.noise_intensity),
                                                         s.mask_from_band_below, memo.masking)
                                   : BandValues{};

    Lanes corr{}, mti{};
    ModulationLanes m_oct;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        corr[k] =
            correction_factor(Is[k], terms.noise_intensity[k], terms.threshold_intensity[k], Imasklo[k]);
        const ModulationRow& row = memo.modulation(block.mti_raw[k]);
        for (std::size_t f = 0; f < MODULATIONS; ++f) m_oct.at[f][k] = row.m[f];
    }
    for (std::size_t f = 0; f < MODULATIONS; ++f) m_oct.at[f][BAND_COUNT] = 1.0;
    BandMtis(m_oct, corr, mti);
    BandValues MTI_unw{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) MTI_unw[k] = mti[k];

    return TestPointResult{.SPLs = SPLs,
                           .MTI_unw = MTI_unw,
                           .STIr = weighted_sti(MTI_unw),
                           .Z = level_of_log10_intensity(log10s[0]),
                           .A = level_of_log10_intensity(log10s[1])};
}

void log10_each(double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) values[i] = rounded_log10(values[i]);
}

void band_mtis_generic(const ModulationLanes& m_oct, const Lanes& corr, Lanes& mti) {
    for (std::size_t k = 0; k < BAND_COUNT; ++k)
        mti[k] = band_mti_of([&m_oct, k](std::size_t f) { return m_oct.at[f][k]; }, corr[k]);
}

#ifdef KORAX_AVX2_KERNEL

// Four bands in one AVX2 register, with the operations the formulas use, lane
// by lane. A double converts to four copies of it. Masks are lanes with every
// bit set where true.
struct Avx2Lanes {
    [[gnu::target("avx2")]] Avx2Lanes(__m256d value) : v(value) {}
    [[gnu::target("avx2")]] Avx2Lanes(double value) : v(_mm256_set1_pd(value)) {}
    __m256d v;
};

[[gnu::target("avx2")]] inline Avx2Lanes operator+(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_add_pd(a.v, b.v);
}
[[gnu::target("avx2")]] inline Avx2Lanes operator-(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_sub_pd(a.v, b.v);
}
[[gnu::target("avx2")]] inline Avx2Lanes operator*(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_mul_pd(a.v, b.v);
}
[[gnu::target("avx2")]] inline Avx2Lanes operator/(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_div_pd(a.v, b.v);
}
[[gnu::target("avx2")]] inline Avx2Lanes sqrt(Avx2Lanes a) { return _mm256_sqrt_pd(a.v); }
// b where either is NaN, as minimum(double, double).
[[gnu::target("avx2")]] inline Avx2Lanes minimum(Avx2Lanes a, Avx2Lanes b) { return _mm256_min_pd(a.v, b.v); }
// Ordered comparisons: false where either is NaN.
[[gnu::target("avx2")]] inline Avx2Lanes operator<(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ);
}
[[gnu::target("avx2")]] inline Avx2Lanes operator>(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ);
}
[[gnu::target("avx2")]] inline Avx2Lanes select(Avx2Lanes mask, Avx2Lanes if_set, Avx2Lanes otherwise) {
    return _mm256_blendv_pd(otherwise.v, if_set.v, mask.v);
}
[[gnu::target("avx2")]] inline Avx2Lanes either(Avx2Lanes a, Avx2Lanes b) { return _mm256_or_pd(a.v, b.v); }
[[gnu::target("avx2")]] inline Avx2Lanes and_not(Avx2Lanes a, Avx2Lanes b) {
    return _mm256_andnot_pd(b.v, a.v);
}

// For each mask of four lanes (bit i for lane i): the lanes set, in order, one
// byte each, and the permutation of 32-bit halves that moves their doubles to
// the front of a vector.
struct LaneCompress {
    std::array<std::uint32_t, 16> lanes;
    std::array<std::array<std::int32_t, 8>, 16> halves;
};
constexpr LaneCompress LANE_COMPRESS = [] {
    LaneCompress table{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        std::size_t n = 0;
        for (std::uint32_t lane = 0; lane < 4; ++lane) {
            if ((mask >> lane & 1u) == 0) continue;
            table.lanes[mask] |= lane << (8 * n);
            table.halves[mask][2 * n] = static_cast<std::int32_t>(2 * lane);
            table.halves[mask][2 * n + 1] = static_cast<std::int32_t>(2 * lane + 1);
            ++n;
        }
    }
    return table;
}();

// The band MTIs four bands at a time. The ratios of the indices that are not
// clamped are gathered as they come, so that their log10 are taken four at a
// time and no branch per index is mispredicted about every other time.
// Flattened, so that the formulas' templates, built for any target, are inlined
// here and compiled for AVX2 with the operations above.
[[gnu::target("avx2"), gnu::flatten]] void band_mtis_avx2(const ModulationLanes& m_oct, const Lanes& corr,
                                                          Lanes& mti) {
    constexpr std::size_t F = MODULATIONS;
    alignas(32) double ti[F][LANES];
    alignas(32) double packed[F * LANES + 4];  // the gathered ratios, then their indices
    std::uint8_t gathered[F * LANES + 4];      // where each came from in ti
    std::size_t n = 0;

    for (std::size_t half = 0; half < 2; ++half) {
        const Avx2Lanes c = _mm256_loadu_pd(corr.data() + 4 * half);
        for (std::size_t f = 0; f < F; ++f) {
            const Avx2Lanes m = Avx2Lanes(_mm256_load_pd(m_oct.at[f].data() + 4 * half)) * c;  // m_corr
            const Avx2Lanes ratio = snr_ratio(m);
            Avx2Lanes between = 0.0;
            _mm256_store_pd(&ti[f][4 * half], clamped_transmission_index(m, ratio, between).v);
            const auto mask = static_cast<unsigned>(_mm256_movemask_pd(between.v));
            const __m256i halves =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(LANE_COMPRESS.halves[mask].data()));
            _mm256_storeu_pd(packed + n,
                             _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(ratio.v), halves)));
            // The lanes' places in ti, a byte each: at most 8 * 13 + 7, no carry between bytes.
            const std::uint32_t places =
                LANE_COMPRESS.lanes[mask] + static_cast<std::uint32_t>(f * LANES + 4 * half) * 0x01010101u;
            std::memcpy(gathered + n, &places, sizeof places);
            n += static_cast<std::size_t>(std::popcount(mask));
        }
    }

    // The indices from log10 computed for the gathered lanes alone, four at a
    // time, and put back among the clamped ones.
    for (std::size_t j = n; j < n + 4; ++j) packed[j] = 0.0;  // read by the last group of four
    detail::log10_in_place(packed, n);
    for (std::size_t j = 0; j < n; j += 4) {
        const Avx2Lanes log10_ratio = _mm256_load_pd(packed + j);
        _mm256_store_pd(packed + j, transmission_index_of_log_ratio(log10_ratio).v);
    }
    double* const indices = &ti[0][0];
    for (std::size_t j = 0; j < n; ++j) indices[gathered[j]] = packed[j];

    for (std::size_t half = 0; half < 2; ++half) {
        Avx2Lanes sum = 0.0;
        for (std::size_t f = 0; f < F; ++f) sum = sum + Avx2Lanes(_mm256_load_pd(&ti[f][4 * half]));
        _mm256_storeu_pd(mti.data() + 4 * half, mean_over_modulation_frequencies(sum).v);
    }
}

#endif

}  // namespace

CodePath analysis_code_path() {
#ifdef KORAX_AVX2_KERNEL
    static const CodePath path =
        requested_code_path() == CodePath::vector && cpu_has_avx2() ? CodePath::vector : CodePath::generic;
    return path;
#else
    return CodePath::generic;
#endif
}

namespace detail {

TestPointResult analyze_with_terms_generic(const TestPointBlock& block, const SettingsTerms& terms) {
    return analyze_remembered<band_mtis_generic, log10_each>(block, terms);
}

#ifdef KORAX_AVX2_KERNEL
TestPointResult analyze_with_terms_avx2(const TestPointBlock& block, const SettingsTerms& terms) {
    return analyze_remembered<band_mtis_avx2, detail::log10_in_place>(block, terms);
}
#endif

}  // namespace detail

TestPointResult analyze_with_terms(const TestPointBlock& block, const SettingsTerms& terms) {
#ifdef KORAX_AVX2_KERNEL
    if (analysis_code_path() == CodePath::vector) return detail::analyze_with_terms_avx2(block, terms);
#endif
    return detail::analyze_with_terms_generic(block, terms);
}

void analyze_batch(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                   std::span<TestPointResult> results) {
    const SettingsTerms terms(settings);
    for (std::size_t i = 0; i < blocks.size(); ++i) results[i] = analyze_with_terms(blocks[i], terms);
}

}  // namespace korax
