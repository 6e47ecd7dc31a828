// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Levels are combined only through intensities relative to REF_LEVEL.

#include "model/bands.h"

namespace korax {

// dB SPL of 1 Pa rms rounded to two decimals; used exactly as 93.98, not 93.979.
inline constexpr double REF_LEVEL = 93.98;

double level_to_intensity(double level_db);
double intensity_to_level(double intensity);

// Total of seven band levels; `weights` (dB) are added to each band before the
// conversion. Z total: no weights. A total: A_WEIGHTING.
double total_level(const BandValues& levels_db);
double total_level(const BandValues& levels_db, const BandValues& weights_db);

}  // namespace korax
