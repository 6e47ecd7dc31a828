// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis_reference.h"

#include "model/analysis_formulas.h"
#include "model/levels.h"

namespace korax {

// Works in two passes over the bands: corrected levels and intensities first, then each band's
// index from them, with the single-number results taken last from the filled arrays.
TestPointResult analyze_test_point_reference(const TestPointBlock& block, const AnalysisSettings& settings) {
    TestPointResult r;

    BandValues Is{}, In{}, Irs{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        r.SPLs[k] = corrected_band_level(block.SPL[k], settings.crest, settings.apply_speech, k);
        Is[k] = level_to_intensity(r.SPLs[k]);
        In[k] = level_to_intensity(settings.noise_levels[k]);
        Irs[k] = hearing_threshold_intensity(settings.apply_thresh, k);
    }
    // Takes whole arrays, so the loop above must have finished for every band; with masking off,
    // each band gets zero.
    const BandValues Imasklo =
        settings.apply_mask ? masking_intensities(Is, In, settings.mask_from_band_below) : BandValues{};

    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const double corr = correction_factor(Is[k], In[k], Irs[k], Imasklo[k]);
        r.MTI_unw[k] = band_mti(transform_mti(block.mti_raw[k]), corr);
    }

    r.STIr = weighted_sti(r.MTI_unw);
    r.Z = level_of_intensity_sum(Is);
    // Starts from the corrected levels, not Is, and converts them through the function passed in.
    r.A = weighted_level_total(r.SPLs, A_WEIGHTING, level_to_intensity);
    return r;
}

}  // namespace korax
