// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis_reference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/levels.h"

namespace korax {

namespace {

double transmission_index(double m_corr) {
    // An snr of 100 dB, as for m_corr >= 1 and for NaN, which fails the comparison.
    if (!(m_corr < 1.0)) return 1.0;
    const double ratio = m_corr / (1.0 - m_corr);
    if (ratio < TI_RATIO_LOW) return 0.0;
    if (ratio > TI_RATIO_HIGH) return 1.0;
    const double snr_db = 10.0 * std::log10(ratio);
    double ti = (snr_db + 15.0) / 30.0;
    if (ti < 0.0) ti = 0.0;
    if (ti > 1.0) ti = 1.0;
    return ti;
}

double band_mti(double base_s, double corr) {
    double sum = 0.0;
    for (double f : FMOD_VALUES) {
        const double x = 2.0 * std::numbers::pi * f * base_s / MTF_CONSTANT;
        const double m_oct = std::min(1.0, 1.0 / std::sqrt(1.0 + x * x));
        sum += transmission_index(m_oct * corr);
    }
    return sum / static_cast<double>(FMOD_VALUES.size());
}

}  // namespace

double weighted_sti(const BandValues& mti) {
    double sti = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) sti += ALPHA[k] * mti[k];
    for (std::size_t k = 0; k + 1 < BAND_COUNT; ++k) sti -= BETA[k] * std::sqrt(mti[k] * mti[k + 1]);
    return sti;
}

TestPointResult analyze_test_point_reference(const TestPointBlock& block, const AnalysisSettings& settings) {
    TestPointResult r;

    BandValues Is{}, In{}, Irs{}, Imasklo{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        double level = block.SPL[k] - settings.crest;
        if (settings.apply_speech) level += SPEECH_LEVEL_REDUCTION[k];
        r.SPLs[k] = level;
        Is[k] = level_to_intensity(level);
        In[k] = level_to_intensity(settings.noise_levels[k]);
        Irs[k] = settings.apply_thresh ? level_to_intensity(LRS_VALUES[k]) : 0.0;
    }

    if (settings.apply_mask) {
        // Band k is masked by band k-1's signal + noise, scaled by a factor
        // taken from band k's own combined level. Band 0 is never masked.
        for (std::size_t k = 1; k < BAND_COUNT; ++k) {
            const double f_m = calc_fmask(intensity_to_level(Is[k] + In[k]));
            Imasklo[k] = f_m * (Is[k - 1] + In[k - 1]);
        }
    }

    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const double corr = Is[k] / (Is[k] + In[k] + Irs[k] + Imasklo[k]);
        r.MTI_unw[k] = band_mti(transform_mti(block.mti_raw[k]), corr);
    }

    r.STIr = weighted_sti(r.MTI_unw);
    r.Z = total_level(r.SPLs);
    r.A = total_level(r.SPLs, A_WEIGHTING);
    return r;
}

}  // namespace korax
