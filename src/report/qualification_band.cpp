// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/qualification_band.h"

#include <cmath>
#include <limits>

#include "model/rounded_math.h"

namespace korax {

std::string_view qualification_band(double sti) {
    if (std::isnan(sti)) return {};
    for (const QualificationBand& band : QUALIFICATION_BANDS)
        if (sti >= band.lower_limit) return band.letter;
    return "U";
}

double cis(double sti) {
    // "!(sti > 0)" also sends NaN to the empty value.
    if (!(sti > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return 1.0 + rounded_log10(sti);
}

}  // namespace korax
