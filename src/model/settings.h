// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one analysis reads, and the settings of a whole run as the report shows them.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "model/bands.h"

namespace korax {

struct AnalysisSettings {
    int crest = 9;  // crest factor minus 3 dB: 0, 6 or 9
    bool apply_speech = true;
    bool apply_mask = true;
    // The masking factor of band k from the combined level of band k-1 (the
    // masker) instead of band k's own.
    bool mask_from_band_below = false;
    bool apply_thresh = true;
    BandValues noise_levels = DEFAULT_NOISE_LEVELS;  // dB SPL; -20.0 each while excluded

    friend bool operator==(const AnalysisSettings&, const AnalysisSettings&) = default;
};

// Where the window's options show a switch: among the choices of the input
// signal (beside the crest factor) or among the hearing-related aspects.
enum class SwitchGroup { input_signal, hearing };

// Whether the report and the JSON settings name a switch always, or only while
// it acts (a later switch, so that they read as before it existed).
enum class SwitchListing { always, while_in_effect };

// A correction of the analysis that is on or off. Each face lists the switches
// from CORRECTION_SWITCHES, in its order: the window's check buttons, korax-cli's
// options, the report's settings lines, the JSON settings.
struct CorrectionSwitch {
    bool AnalysisSettings::*field;
    std::string_view name;          // "mask": names the switch in code ("mask_check" in the window)
    std::string_view window_text;   // "Masking", the check button's text
    SwitchGroup group;              // where the window shows it
    std::string_view report_label;  // "Masking:", the report's settings line
    std::string_view json_key;      // "masking", in the JSON settings
    std::string_view cli_flag;      // "--no-masking": sets the field to the opposite of its default
    std::string_view cli_help;
    // The switch that this one refines: it acts only while that one is on. The
    // window puts its button beside that one's and greys it while that one is
    // off; korax-cli refuses its flag without that one.
    bool AnalysisSettings::*needs = nullptr;
    SwitchListing listing = SwitchListing::always;
};

inline constexpr std::array<CorrectionSwitch, 4> CORRECTION_SWITCHES = {{
    {.field = &AnalysisSettings::apply_speech,
     .name = "speech",
     .window_text = "Speech spectrum (DIN 60268-16:2021)",
     .group = SwitchGroup::input_signal,
     .report_label = "Speech spectrum (DIN 60268-16:2021):",
     .json_key = "speech_spectrum",
     .cli_flag = "--no-speech-spectrum",
     .cli_help = "no speech-spectrum level correction"},
    {.field = &AnalysisSettings::apply_mask,
     .name = "mask",
     .window_text = "Masking",
     .group = SwitchGroup::hearing,
     .report_label = "Masking:",
     .json_key = "masking",
     .cli_flag = "--no-masking",
     .cli_help = "no auditory masking"},
    {.field = &AnalysisSettings::mask_from_band_below,
     .name = "mask_below",
     .window_text = "from band below",
     .group = SwitchGroup::hearing,
     .report_label = "Masking from band below:",
     .json_key = "masking_from_band_below",
     .cli_flag = "--masking-from-band-below",
     .cli_help = "take each band's masking factor from the level of the band\n"
                 "below it (the masker), not from the band's own level",
     .needs = &AnalysisSettings::apply_mask,
     .listing = SwitchListing::while_in_effect},
    {.field = &AnalysisSettings::apply_thresh,
     .name = "thresh",
     .window_text = "Hearing threshold",
     .group = SwitchGroup::hearing,
     .report_label = "Hearing threshold:",
     .json_key = "hearing_threshold",
     .cli_flag = "--no-threshold",
     .cli_help = "no absolute hearing threshold"},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < CORRECTION_SWITCHES.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                const CorrectionSwitch &a = CORRECTION_SWITCHES[i], &b = CORRECTION_SWITCHES[j];
                if (a.field == b.field || a.name == b.name || a.json_key == b.json_key ||
                    a.report_label == b.report_label || a.cli_flag == b.cli_flag)
                    return false;
            }
        }
        return true;
    }(),
    "each correction switch has a field, a name, a key, a label and a flag of its own");
static_assert(
    [] {
        for (std::size_t i = 0; i < CORRECTION_SWITCHES.size(); ++i) {
            const CorrectionSwitch& s = CORRECTION_SWITCHES[i];
            if (s.needs == nullptr) continue;
            bool earlier = false;
            for (std::size_t j = 0; j < i; ++j)
                earlier = earlier || (CORRECTION_SWITCHES[j].field == s.needs &&
                                      CORRECTION_SWITCHES[j].group == s.group &&
                                      CORRECTION_SWITCHES[j].needs == nullptr);
            if (!earlier) return false;
        }
        return true;
    }(),
    "a switch needs one above it in the table, of its group, that needs none itself");

// The row of CORRECTION_SWITCHES whose field is `field`; null for none.
constexpr const CorrectionSwitch* correction_switch(bool AnalysisSettings::*field) {
    for (const CorrectionSwitch& s : CORRECTION_SWITCHES)
        if (s.field == field) return &s;
    return nullptr;
}

// Whether a switch changes the analysis under `settings`: it is on, and so is
// the switch it needs.
constexpr bool in_effect(const AnalysisSettings& settings, const CorrectionSwitch& s) {
    return settings.*s.field && (s.needs == nullptr || settings.*s.needs);
}

// Whether the report's settings lines and the JSON settings name the switch.
constexpr bool listed(const AnalysisSettings& settings, const CorrectionSwitch& s) {
    return s.listing == SwitchListing::always || in_effect(settings, s);
}

// The value of a switch in settings that nobody changed.
constexpr bool default_value(const CorrectionSwitch& s) { return AnalysisSettings{}.*s.field; }

// Every combination of the switches, one bit each in table order (bit i for
// CORRECTION_SWITCHES[i]): `combination` runs from 0 to SWITCH_COMBINATIONS - 1.
inline constexpr unsigned SWITCH_COMBINATIONS = 1u << CORRECTION_SWITCHES.size();
constexpr AnalysisSettings with_switches(AnalysisSettings settings, unsigned combination) {
    for (std::size_t i = 0; i < CORRECTION_SWITCHES.size(); ++i)
        settings.*CORRECTION_SWITCHES[i].field = (combination >> i & 1u) != 0;
    return settings;
}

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
