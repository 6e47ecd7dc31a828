// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/levels.h"

#include "model/analysis_formulas.h"
#include "model/rounded_math.h"

namespace korax {

// Works relative to REF_LEVEL, so 93.98 dB gives exactly 1; a NaN level stays NaN.
double level_to_intensity(double level_db) { return rounded_exp10((level_db - REF_LEVEL) / 10.0); }

// An intensity of 0 enters the level formula as -inf, a negative one as NaN.
double intensity_to_level(double intensity) { return level_of_log10_intensity(rounded_log10(intensity)); }

double total_level(const BandValues& levels_db) {
    BandValues intensities{};
    // Decibels cannot be summed directly, intensities can: two equal bands alone total about 3 dB
    // above either.
    for (std::size_t k = 0; k < BAND_COUNT; ++k) intensities[k] = level_to_intensity(levels_db[k]);
    return level_of_intensity_sum(intensities);
}

double total_level(const BandValues& levels_db, const BandValues& weights_db) {
    return weighted_level_total(levels_db, weights_db, level_to_intensity);
}

}  // namespace korax
