// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Constant tables of the speech transmission model, indexed by band
// (0..6 = 125 Hz, 250 Hz, 500 Hz, 1 kHz, 2 kHz, 4 kHz, 8 kHz).

#include <array>
#include <cstddef>
#include <string_view>

namespace korax {

inline constexpr std::size_t BAND_COUNT = 7;
using BandValues = std::array<double, BAND_COUNT>;

inline constexpr std::array<std::string_view, BAND_COUNT> FREQ_BANDS = {"125Hz", "250Hz", "500Hz", "1kHz",
                                                                        "2kHz",  "4kHz",  "8kHz"};

// Modulation frequencies in Hz, one-third-octave steps.
inline constexpr std::array<double, 14> FMOD_VALUES = {0.63, 0.8, 1, 1.25, 1.6, 2,  2.5,
                                                       3.15, 4,   5, 6.3,  8,   10, 12.5};

// Absolute hearing (reception) threshold, dB SPL.
inline constexpr BandValues LRS_VALUES = {46.0, 27.0, 12.0, 6.5, 7.5, 8.0, 12.0};

// Male speech: MTI weights, and redundancy factors of bands k and k+1.
// sum(ALPHA) - sum(BETA) == 1, so equal MTIs give STIr equal to that MTI.
inline constexpr BandValues ALPHA = {0.085, 0.127, 0.23, 0.233, 0.309, 0.224, 0.173};
inline constexpr std::array<double, BAND_COUNT - 1> BETA = {0.085, 0.078, 0.065, 0.011, 0.047, 0.095};

// dB, added to a band level.
inline constexpr BandValues A_WEIGHTING = {-16.1, -8.6, -3.2, 0.0, 1.2, 1.0, -1.1};

// dB, added (not subtracted) to a band level despite the name: +0.5 dB at 250 Hz.
inline constexpr BandValues SPEECH_LEVEL_REDUCTION = {-2.5, 0.5, 0.0, -6.0, -12.0, -18.0, -24.0};

// STIr values whose share of test points at or above them is reported.
inline constexpr std::array<double, 3> THRESHOLDS = {0.4, 0.45, 0.5};

// Background noise per band in dB SPL at program start.
inline constexpr BandValues DEFAULT_NOISE_LEVELS = {60.0, 62.0, 65.0, 60.0, 55.0, 50.0, 42.0};

// Band level used for every band while noise is excluded, dB SPL.
inline constexpr double EXCLUDED_NOISE_LEVEL = -20.0;

}  // namespace korax
