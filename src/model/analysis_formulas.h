// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The formulas of the analysis of one test point, each written once: the
// straight analysis (analysis_reference.cpp) and both paths of the kernel
// (analysis_kernel.cpp) are built from these. The steps per modulation
// frequency are templates on the number type: double in the straight analysis
// and the generic path, four bands in an AVX2 register in the vector path,
// which supplies the same operations (+ - * /, sqrt, minimum, comparisons,
// select) lane by lane. Mask is bool for double.
//
// For the model's sources built with -ffp-contract=off (src/model/CMakeLists.txt)
// only: elsewhere a product could be fused into an addition and give other bits.
// Logarithms and powers of ten come from rounded_math.h, correctly rounded, so
// that no C library has a say in the bits.

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "model/analysis.h"
#include "model/bands.h"
#include "model/levels.h"
#include "model/rounded_math.h"

namespace korax {

// The modulation transfer formula uses 13.8, not 6 ln 10 = 13.8155.
inline constexpr double MTF_CONSTANT = 13.8;

// Beyond these ratios m / (1 - m) the transmission index is clamped whatever
// log10 gives, so it is not computed: 10 log10(0.0316) < -15 dB and
// 10 log10(31.7) > +15 dB.
inline constexpr double TI_RATIO_LOW = 0.0316;
inline constexpr double TI_RATIO_HIGH = 31.7;

// 2 pi f in rad/s for each modulation frequency, folded from the left as 2 pi f
// is written, so that omega * T / 13.8 is the straight formula's 2 pi f T / 13.8.
inline constexpr std::array<double, FMOD_VALUES.size()> MODULATION_OMEGA = [] {
    std::array<double, FMOD_VALUES.size()> w{};
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = 2.0 * std::numbers::pi * FMOD_VALUES[i];
    return w;
}();

// The operations of the templates below on one double.
inline double minimum(double a, double b) { return a < b ? a : b; }  // b where either is NaN
inline double select(bool mask, double if_set, double otherwise) { return mask ? if_set : otherwise; }
inline bool either(bool a, bool b) { return a || b; }
inline bool and_not(bool a, bool b) { return a && !b; }

// The band level after the crest factor and, when it applies, the speech
// spectrum, dB.
inline double corrected_band_level(double spl_db, double crest_db, bool apply_speech, std::size_t band) {
    double level = spl_db - crest_db;
    if (apply_speech) level += SPEECH_LEVEL_REDUCTION[band];
    return level;
}

// The intensity of a band's hearing threshold; 0 while the threshold is off.
inline double hearing_threshold_intensity(bool apply_thresh, std::size_t band) {
    return apply_thresh ? level_to_intensity(LRS_VALUES[band]) : 0.0;
}

// The level of an intensity whose log10 is given: intensity_to_level with the
// logarithm taken elsewhere (the kernel takes several at once).
inline double level_of_log10_intensity(double log10_intensity) { return 10.0 * log10_intensity + REF_LEVEL; }

// Signal + noise per band: what masks the next band up, and whose level gives the factor.
inline BandValues combined_intensities(const BandValues& signal, const BandValues& noise) {
    BandValues combined{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) combined[k] = signal[k] + noise[k];
    return combined;
}

// The factor by which band k-1's signal + noise masks band k, from the signal +
// noise of one of the two bands.
inline double masking_factor(double combined) { return calc_fmask(intensity_to_level(combined)); }

// Band k is masked by band k-1's signal + noise (`combined`), scaled by the
// masking factor (`factor`: masking_factor, or a memo of it) of band k's own
// signal + noise, or of band k-1's with `from_band_below`. Band 0 is never masked.
template <class Factor>
BandValues masking_of_combined(const BandValues& combined, bool from_band_below, Factor&& factor) {
    BandValues masking{};
    for (std::size_t k = 1; k < BAND_COUNT; ++k)
        masking[k] = factor(combined[from_band_below ? k - 1 : k]) * combined[k - 1];
    return masking;
}

inline BandValues masking_intensities(const BandValues& signal, const BandValues& noise,
                                      bool from_band_below) {
    return masking_of_combined(combined_intensities(signal, noise), from_band_below, masking_factor);
}

// corr of a band: the share of the signal in all that the listener hears in it.
inline double correction_factor(double signal, double noise, double threshold, double masking) {
    return signal / (signal + noise + threshold + masking);
}

// m_oct of a room whose decay gives base_s seconds, at omega rad/s: never above 1
// (NaN gives 1).
template <class V>
V m_oct(double omega, V base_s) {
    using std::sqrt;
    const V x = omega * base_s / MTF_CONSTANT;
    return minimum(1.0 / sqrt(1.0 + x * x), V(1.0));
}

// The modulation that reaches the listener: m_oct reduced by noise, threshold
// and masking.
template <class V>
V m_corr(double omega, V base_s, V corr) {
    return m_oct(omega, base_s) * corr;
}

// The signal-to-noise ratio, as a ratio of intensities, that modulation m stands for.
template <class V>
V snr_ratio(V m) {
    return m / (1.0 - m);
}

// The transmission index of modulation m, with ratio = snr_ratio(m), where it
// needs no logarithm: 1 for m >= 1 or NaN (an snr of 100 dB), 0 below
// TI_RATIO_LOW, 1 above TI_RATIO_HIGH. Everywhere else `needs_log` is set and
// the index is transmission_index_of_log_ratio(log10(ratio)).
template <class V, class Mask>
V clamped_transmission_index(V m, V ratio, Mask& needs_log) {
    const auto below_one = m < 1.0;  // false for NaN
    const auto low = ratio < TI_RATIO_LOW;
    const auto high = ratio > TI_RATIO_HIGH;
    needs_log = and_not(below_one, either(low, high));
    return select(below_one, select(high, V(1.0), V(0.0)), V(1.0));
}

// The transmission index of an snr given as log10 of its ratio: (snr + 15 dB)
// / 30 dB, clamped to 0..1. NaN stays NaN.
template <class V>
V transmission_index_of_log_ratio(V log10_ratio) {
    const V snr_db = 10.0 * log10_ratio;
    V ti = (snr_db + 15.0) / 30.0;
    ti = select(ti < 0.0, V(0.0), ti);
    ti = select(ti > 1.0, V(1.0), ti);
    return ti;
}

// The band's MTI from the sum of its transmission indices, added in the order
// of FMOD_VALUES: their mean.
template <class V>
V mean_over_modulation_frequencies(V sum_of_indices) {
    return sum_of_indices / static_cast<double>(FMOD_VALUES.size());
}

inline double transmission_index(double m) {
    bool needs_log = false;
    const double ratio = snr_ratio(m);
    const double clamped = clamped_transmission_index(m, ratio, needs_log);
    return needs_log ? transmission_index_of_log_ratio(rounded_log10(ratio)) : clamped;
}

// MTI_unw of a band from its m_oct at each modulation frequency (m_oct_at(f)
// for f in the order of MODULATION_OMEGA) and its corr: m_corr is m_oct * corr.
template <class MOctAt>
double band_mti_of(const MOctAt& m_oct_at, double corr) {
    double sum = 0.0;
    for (std::size_t f = 0; f < MODULATION_OMEGA.size(); ++f) sum += transmission_index(m_oct_at(f) * corr);
    return mean_over_modulation_frequencies(sum);
}

// MTI_unw of a band from its decay time (transform_mti) and its corr.
inline double band_mti(double base_s, double corr) {
    return band_mti_of([base_s](std::size_t f) { return m_oct(MODULATION_OMEGA[f], base_s); }, corr);
}

// STIr from the seven band MTIs: male weights less the redundancy of neighbours.
inline double weighted_sti(const BandValues& mti) {
    double sti = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) sti += ALPHA[k] * mti[k];
    for (std::size_t k = 0; k + 1 < BAND_COUNT; ++k) sti -= BETA[k] * std::sqrt(mti[k] * mti[k + 1]);
    return sti;
}

// Seven band intensities added in band order: the intensity of the Z total.
inline double intensity_sum(const BandValues& intensities) {
    double sum = 0.0;
    for (double i : intensities) sum += i;
    return sum;
}

inline double level_of_intensity_sum(const BandValues& intensities) {
    return intensity_to_level(intensity_sum(intensities));
}

// The intensities of band levels with `weights_db` added to each (the A total
// with A_WEIGHTING), from `to_intensity` (level_to_intensity, or a memo of it),
// added in band order.
template <class ToIntensity>
double weighted_intensity_sum(const BandValues& levels_db, const BandValues& weights_db,
                              ToIntensity&& to_intensity) {
    double sum = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) sum += to_intensity(levels_db[k] + weights_db[k]);
    return sum;
}

template <class ToIntensity>
double weighted_level_total(const BandValues& levels_db, const BandValues& weights_db,
                            ToIntensity&& to_intensity) {
    return intensity_to_level(weighted_intensity_sum(levels_db, weights_db, to_intensity));
}

}  // namespace korax
