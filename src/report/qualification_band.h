// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The qualification band of an STI value (letters A+ to J, U below) and the
// common intelligibility scale CIS.

#include <array>
#include <string_view>

namespace korax {

struct QualificationBand {
    std::string_view letter;
    double lower_limit;  // STI at which the band begins; the band includes it
};

// Highest band first; below the last limit the band is "U".
// std::to_array counts the rows: a fixed size with one row too many would add an
// empty band at 0.0.
inline constexpr auto QUALIFICATION_BANDS = std::to_array<QualificationBand>({
    {"A+", 0.76},
    {"A", 0.72},
    {"B", 0.68},
    {"C", 0.64},
    {"D", 0.60},
    {"E", 0.56},
    {"F", 0.52},
    {"G", 0.48},
    {"H", 0.44},
    {"I", 0.40},
    {"J", 0.36},
});

// The letter of the band holding `sti`, compared on the double against the
// limits as written above; empty for NaN.
std::string_view qualification_band(double sti);

// 1 + log10(sti) for sti > 0; NaN otherwise (no CIS exists there).
double cis(double sti);

}  // namespace korax
