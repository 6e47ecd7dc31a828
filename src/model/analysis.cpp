#include "model/analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/levels.h"

namespace korax {

namespace {

// The modulation transfer formula uses 13.8, not 6 ln 10 = 13.8155.
constexpr double MTF_CONSTANT = 13.8;

double transmission_index(double m_corr) {
    // An snr of 100 dB, as for m_corr >= 1 and for NaN, which fails the comparison.
    if (!(m_corr < 1.0)) return 1.0;
    const double ratio = m_corr / (1.0 - m_corr);
    // Beyond these ratios the index is clamped whatever log10 gives, so it is
    // not computed: 10 log10(0.0316) < -15 dB and 10 log10(31.7) > +15 dB.
    if (ratio < 0.0316) return 0.0;
    if (ratio > 31.7) return 1.0;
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

double transform_mti(double raw) {
    // Written so that NaN fails the first test and counts as 0.95.
    double c = raw < 0.95 ? raw : 0.95;
    if (!(c > 0.05)) c = 0.05;

    double t;
    if (c >= 0.4995 && c <= 0.5005) {
        t = 0.5;
    } else {
        const double p = std::pow(10.0, 3.0 * (c - 0.5));
        t = p / (p + 1.0);
    }
    const double s = std::sqrt(1.0 - t * t) / t / 1.278;
    return 0.00414062467 * s * s * s - 0.04009697581 * s * s + 1.14553203124 * s;
}

double calc_fmask(double level_db) {
    // Every bound belongs to the lower range; NaN passes none and gets 0.1.
    if (level_db <= 63.0) return std::pow(10.0, (0.5 * level_db - 65.0) / 10.0);
    if (level_db <= 67.0) return std::pow(10.0, (1.8 * level_db - 146.9) / 10.0);
    if (level_db <= 100.0) return std::pow(10.0, (0.5 * level_db - 59.8) / 10.0);
    return 0.1;
}

TestPointResult analyze_test_point(const TestPointBlock& block, const AnalysisSettings& settings) {
    TestPointResult r;

    BandValues Is{}, In{}, Irs{}, Imasklo{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        double level = block[k].SPL - settings.crest;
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
        r.MTI_unw[k] = band_mti(transform_mti(block[k].mti_raw), corr);
    }

    double sti = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) sti += ALPHA[k] * r.MTI_unw[k];
    for (std::size_t k = 0; k + 1 < BAND_COUNT; ++k)
        sti -= BETA[k] * std::sqrt(r.MTI_unw[k] * r.MTI_unw[k + 1]);
    r.STIr = sti;

    r.Z = total_level(r.SPLs);
    r.A = total_level(r.SPLs, A_WEIGHTING);
    r.S125 = r.SPLs[0];
    r.S250 = r.SPLs[1];
    r.S500 = r.SPLs[2];
    r.S1k = r.SPLs[3];
    r.S2k = r.SPLs[4];
    r.S4k = r.SPLs[5];
    r.S8k = r.SPLs[6];
    return r;
}

void _analyze_block(const TestPointBlock& block, const AnalysisSettings& settings,
                    std::vector<TestPointResult>& results) {
    results.push_back(analyze_test_point(block, settings));
}

}  // namespace korax
