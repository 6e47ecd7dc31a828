// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/qualification_band.h"

#include <cmath>
#include <limits>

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
    return 1.0 + std::log10(sti);
}

}  // namespace korax
