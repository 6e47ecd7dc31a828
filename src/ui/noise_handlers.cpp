// SPDX-License-Identifier: GPL-3.0-or-later
// The noise levels: the noise panel's totals and steps, and the "include" switch.

#include "ui/noise_panel.h"
#include "ui/vovizuroror_app.h"

namespace korax {

// Passes totals and steps on to the noise panel, and exchanges its levels when noise is switched:
// off saves the entered levels and fills in the excluded value, on writes the saved ones back.
void VOVIzurororApp::_update_noise_ZA() { noise_panel_->update_totals(); }

void VOVIzurororApp::_update_noise_buttons() { noise_panel_->update_step_buttons(); }

void VOVIzurororApp::_increment_noise() { noise_panel_->step(+NoisePanel::STEP_DB); }

void VOVIzurororApp::_decrement_noise() { noise_panel_->step(-NoisePanel::STEP_DB); }

void VOVIzurororApp::_toggle_noise() {
    if (run_settings().apply_noise) {
        noise_panel_->write_levels(saved_noise_levels);
    } else {
        // Read before the fill below overwrites the entries; when the panel yields no levels, the
        // defaults are saved in their place.
        saved_noise_levels = noise_panel_->entry_levels().value_or(DEFAULT_NOISE_LEVELS);
        BandValues excluded{};
        excluded.fill(EXCLUDED_NOISE_LEVEL);
        noise_panel_->write_levels(excluded);
    }
    _update_noise_ZA();
    _update_noise_buttons();
}

}  // namespace korax
