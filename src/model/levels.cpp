// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/levels.h"

#include <cmath>

namespace korax {

double level_to_intensity(double level_db) { return std::pow(10.0, (level_db - REF_LEVEL) / 10.0); }

double intensity_to_level(double intensity) { return 10.0 * std::log10(intensity) + REF_LEVEL; }

double total_level(const BandValues& levels_db) {
    double sum = 0.0;
    for (double level : levels_db) sum += level_to_intensity(level);
    return intensity_to_level(sum);
}

double total_level(const BandValues& levels_db, const BandValues& weights_db) {
    double sum = 0.0;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) sum += level_to_intensity(levels_db[k] + weights_db[k]);
    return intensity_to_level(sum);
}

}  // namespace korax
