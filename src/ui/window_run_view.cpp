// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_run_view.h"

#include <algorithm>
#include <climits>

#include "ui/dialogs.h"
#include "ui/run_bar.h"
#include "ui/vovizuroror_app.h"

namespace korax {

namespace {

int progress_units(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

// The first call a worker posts once its files are read.
void WindowRunView::set_progress_maximum(std::size_t maximum) {
    app_._show_reading_cursor(false);
    // A maximum of 0 would turn the bar into a busy indicator.
    app_.run_bar_->set_progress_maximum(std::max(progress_units(maximum), 1));
}

void WindowRunView::set_progress_value(std::size_t value) {
    app_.run_bar_->set_progress_value(progress_units(value));
}

void WindowRunView::set_progress_text(const std::string& text) {
    app_.run_bar_->set_progress_text(QString::fromStdString(text));
}

// Only the bar and its label change. Painting them at once every time would
// cost more than the analysis of ten test points, so immediate repaints are
// spaced a frame apart and the rest are left to the next paint event.
void WindowRunView::redraw() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_repaint_ >= REPAINT_INTERVAL) {
        app_.run_bar_->repaint_progress();
        last_repaint_ = now;
    } else {
        app_.run_bar_->update_progress();
    }
}

void WindowRunView::display_results(std::shared_ptr<const AnalyzedRun> run, PreparedSummary summary) {
    // A running export and an open test-point window keep the results they were
    // started with; the array goes back for a later run only once they let go.
    app_.results = std::move(run);
    app_.display_results(std::move(summary));
}

void WindowRunView::show_run_failure(const RunFailure& failure) {
    app_.run_active = false;  // usable again while the box is open
    app_._show_reading_cursor(false);
    app_.dialogs.warning(app_.root, "Import failed", QString::fromStdString(run_failure_message(failure)));
}

void WindowRunView::run_ended() {
    app_.run_active = false;
    app_._show_reading_cursor(false);
}

}  // namespace korax
