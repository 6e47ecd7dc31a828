// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one analysis reads, and the settings of a whole run as the report shows them.

#include <array>
#include <optional>

#include "model/bands.h"

namespace korax {

struct AnalysisSettings {
    int crest = 9;  // crest factor minus 3 dB: 0, 6 or 9
    bool apply_speech = true;
    bool apply_mask = true;
    bool apply_thresh = true;
    BandValues noise_levels = DEFAULT_NOISE_LEVELS;  // dB SPL; -20.0 each while excluded

    friend bool operator==(const AnalysisSettings&, const AnalysisSettings&) = default;
};

// The noise switch acts on the analysis only through noise_levels; the report
// and the exports still name it.
struct RunSettings {
    AnalysisSettings analysis;
    bool apply_noise = true;

    friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

// The crest factors the user chooses from, dB, in the order the options show them.
inline constexpr std::array<int, 3> CREST_FACTORS_DB = {3, 9, 12};

// The crest setting (0, 6 or 9) of a crest factor of 3, 9 or 12 dB; nothing otherwise.
std::optional<int> crest_setting_for_db(double crest_factor_db);

// 3, 9 or 12 for the crest settings 0, 6 and 9.
int crest_factor_db(int crest);

}  // namespace korax
