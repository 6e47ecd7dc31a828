// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/stir_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/analysis_formulas.h"
#include "model/levels.h"
#include "model/rounded_math.h"

namespace korax {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Levels and shifts beyond this keep every intensity a normal double.
constexpr double LEVEL_LIMIT_DB = 300.0;

// The analysis rounds in doubles (the kernel in another order than the straight
// formulas) and so lands within about 1e-15 of the real value of its formulas;
// the bounds are computed in doubles too. Each bound is widened by far more
// than both: relatively for intensities and factors, absolutely for MTIs and
// the STIr. Nothing but the few offsets that come this close to the target
// has to be analysed for it.
constexpr double RELATIVE_ROOM = 1e-9;
constexpr double ABSOLUTE_ROOM = 1e-9;

// Up to this level calc_fmask rises with the level; above it, it is a constant
// lower than its value here.
constexpr double MASK_TOP_DB = 100.0;

struct Bounds {
    double low = 0.0;
    double high = 0.0;
};

Bounds widened(Bounds b) { return {b.low * (1.0 - RELATIVE_ROOM), b.high * (1.0 + RELATIVE_ROOM)}; }

bool within_limit(double level_db) { return std::abs(level_db) <= LEVEL_LIMIT_DB; }

// calc_fmask over every level whose intensity lies in `total` (as the analysis
// takes it: from the intensity of signal plus noise, of the masked band or of
// the band below). A range that reaches across MASK_TOP_DB holds both sides of
// the step there.
Bounds masking_factor(Bounds total) {
    static const double top = level_to_intensity(MASK_TOP_DB);
    static const double above = calc_fmask(INF);
    const Bounds t = widened(total);
    const double at_low = calc_fmask(intensity_to_level(t.low));
    if (t.high <= top) return widened({at_low, calc_fmask(intensity_to_level(t.high))});
    if (t.low > top) return {above, above};
    // NaN passes neither test above, and the band it masks has no bound anyway:
    // its own level or the masker's is NaN.
    return widened({at_low < above ? at_low : above, calc_fmask(MASK_TOP_DB)});
}

// The intensities of one band over the shifts, and what they are made of.
struct BandIntensities {
    Bounds signal, noise;
    double signal_at_no_shift = 0.0;
};

// corr = 1 / (1 + (noise + threshold) / signal + fmask * masker / signal), where
// masker is the band below's signal plus noise (with masking, above band 0) and
// fmask comes from the signal plus noise of the band itself or, from the band
// below, of the masker: either rises with both shifts, so its ends bound it.
// Both signals move by the same factor, so that the ratio of the two signals
// stays what it is without a shift.
Bounds correction_factor_bounds(const BandIntensities& band, const BandIntensities* below, double threshold,
                                const AnalysisSettings& settings) {
    const Bounds rest = widened(
        {(band.noise.low + threshold) / band.signal.high, (band.noise.high + threshold) / band.signal.low});
    Bounds denominator = {1.0 + rest.low, 1.0 + rest.high};
    if (settings.apply_mask && below) {
        const double signals = below->signal_at_no_shift / band.signal_at_no_shift;
        const Bounds masker = widened(
            {signals + below->noise.low / band.signal.high, signals + below->noise.high / band.signal.low});
        const BandIntensities& source = settings.mask_from_band_below ? *below : band;
        const Bounds fmask =
            masking_factor({source.signal.low + source.noise.low, source.signal.high + source.noise.high});
        denominator.low += fmask.low * masker.low;
        denominator.high += fmask.high * masker.high;
    }
    return widened({1.0 / denominator.high, 1.0 / denominator.low});
}

// band_mti at both ends of a range of correction factors, m_oct taken once.
Bounds band_mti_bounds(double base_s, Bounds corr) {
    Bounds sum;
    for (double omega : MODULATION_OMEGA) {
        const double m = m_oct(omega, base_s);
        sum.low += transmission_index(m * corr.low);
        sum.high += transmission_index(m * corr.high);
    }
    return {mean_over_modulation_frequencies(sum.low), mean_over_modulation_frequencies(sum.high)};
}

// The STIr is a convex function of the seven MTIs (each redundancy term is
// minus a geometric mean), so over a box of MTIs its largest value is at a
// corner, found band by band along the chain of neighbours, and its smallest
// lies above the tangent plane at the lowest corner. Where that corner has an
// MTI of 0 the tangent is steep; every weight at its own worst end holds there.
double sti_at_corners_high(const BandValues& low, const BandValues& high) {
    std::array<double, 2> best = {ALPHA[0] * low[0], ALPHA[0] * high[0]};
    for (std::size_t k = 1; k < BAND_COUNT; ++k) {
        std::array<double, 2> next{};
        for (int c = 0; c < 2; ++c) {
            const double v = c == 0 ? low[k] : high[k];
            const double from_low = best[0] - BETA[k - 1] * std::sqrt(low[k - 1] * v);
            const double from_high = best[1] - BETA[k - 1] * std::sqrt(high[k - 1] * v);
            next[c] = ALPHA[k] * v + std::max(from_low, from_high);
        }
        best = next;
    }
    return std::max(best[0], best[1]);
}

double sti_low(const BandValues& low, const BandValues& high) {
    double worst_ends = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) worst_ends += ALPHA[k] * low[k];
    for (std::size_t k = 0; k + 1 < BAND_COUNT; ++k) worst_ends -= BETA[k] * std::sqrt(high[k] * high[k + 1]);
    if (!(*std::min_element(low.begin(), low.end()) > 0.0)) return worst_ends;
    double tangent = weighted_sti(low);
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        double slope = ALPHA[k];
        if (k > 0) slope -= BETA[k - 1] / 2.0 * std::sqrt(low[k - 1] / low[k]);
        if (k + 1 < BAND_COUNT) slope -= BETA[k] / 2.0 * std::sqrt(low[k + 1] / low[k]);
        if (slope < 0.0) tangent += slope * (high[k] - low[k]);
    }
    return std::max(worst_ends, tangent);
}

StirRange weighted_sti_bounds(BandValues low, const BandValues& high) {
    for (double& v : low) v = std::max(v, 0.0);
    return {sti_low(low, high) - ABSOLUTE_ROOM, sti_at_corners_high(low, high) + ABSOLUTE_ROOM};
}

bool shifts_within_limit(const LevelShifts& s) {
    return within_limit(s.signal_low_db) && within_limit(s.signal_high_db) && within_limit(s.noise_low_db) &&
           within_limit(s.noise_high_db);
}

}  // namespace

StirBoundTerms::StirBoundTerms(const AnalysisSettings& s) : settings(s) {
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        bounded = bounded && within_limit(s.noise_levels[k]);
        noise_intensity[k] = level_to_intensity(s.noise_levels[k]);
        threshold_intensity[k] = hearing_threshold_intensity(s.apply_thresh, k);
    }
}

StirRange stir_range(const TestPointBlock& block, const StirBoundTerms& terms, const LevelShifts& shifts) {
    constexpr StirRange UNBOUNDED = {-INF, INF};
    if (!terms.bounded || !shifts_within_limit(shifts)) return UNBOUNDED;
    const AnalysisSettings& s = terms.settings;
    const Bounds signal_gain = {rounded_exp10(shifts.signal_low_db / 10.0),
                                rounded_exp10(shifts.signal_high_db / 10.0)};
    const Bounds noise_gain = {rounded_exp10(shifts.noise_low_db / 10.0),
                               rounded_exp10(shifts.noise_high_db / 10.0)};

    std::array<BandIntensities, BAND_COUNT> bands{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const double level = corrected_band_level(block.SPL[k], s.crest, s.apply_speech, k);
        if (!std::isnan(level) && !within_limit(level)) return UNBOUNDED;
        BandIntensities& b = bands[k];
        b.signal_at_no_shift = level_to_intensity(level);
        b.signal = widened({b.signal_at_no_shift * signal_gain.low, b.signal_at_no_shift * signal_gain.high});
        b.noise =
            widened({terms.noise_intensity[k] * noise_gain.low, terms.noise_intensity[k] * noise_gain.high});
    }

    BandValues mti_low{}, mti_high{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const Bounds corr = correction_factor_bounds(bands[k], k > 0 ? &bands[k - 1] : nullptr,
                                                     terms.threshold_intensity[k], s);
        // A NaN factor (an empty level) gives an MTI of 1 at both ends, as in the analysis.
        const Bounds mti = band_mti_bounds(transform_mti(block.mti_raw[k]), corr);
        // An MTI of exactly 0 is every index clamped, which rounding does not
        // change; widened, its square root would loosen the bounds by 1e-5.
        mti_low[k] = mti.low - ABSOLUTE_ROOM;
        mti_high[k] = mti.high == 0.0 ? 0.0 : mti.high + ABSOLUTE_ROOM;
    }
    return weighted_sti_bounds(mti_low, mti_high);
}

}  // namespace korax
