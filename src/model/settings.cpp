// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/settings.h"

namespace korax {

namespace {

// The analysis lowers every band by the crest factor minus the 3 dB of a sine.
constexpr int SINE_CREST_FACTOR_DB = 3;

}  // namespace

std::optional<int> crest_setting_for_db(double crest_factor_db) {
    for (int db : CREST_FACTORS_DB)
        if (crest_factor_db == db) return db - SINE_CREST_FACTOR_DB;
    return std::nullopt;
}

int crest_factor_db(int crest) { return crest + SINE_CREST_FACTOR_DB; }

}  // namespace korax
