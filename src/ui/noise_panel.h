// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The noise-level row: an entry per band, the Z and A totals, "-1 dB" and
// "+1 dB". It publishes the entries' levels in the shared settings whenever all
// seven hold numbers, and marks those that do not.

#include <array>
#include <optional>

#include <QString>
#include <QWidget>

#include "model/bands.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korax {

struct SharedRunState;

class NoisePanel final : public QWidget {
    Q_OBJECT

public:
    // What "+1 dB" and "-1 dB" add and take away.
    static constexpr double STEP_DB = 1.0;

    // The entries start with the noise levels of `shared`'s settings.
    NoisePanel(SharedRunState& shared, QWidget* parent);

    // If every entry holds a number: publishes the seven levels and shows their
    // totals. Runs on every change of an entry's text.
    void update_totals();
    // The step buttons are enabled exactly while noise is included.
    void update_step_buttons();
    // Every entry one step up or down; an entry without a number becomes the
    // fallback level. Nothing while noise is excluded.
    void step(double step_db);

    // The seven values, or nothing if any entry holds no number.
    std::optional<BandValues> entry_levels() const;
    // Each entry gets its level with one decimal, band order.
    void write_levels(const BandValues& levels_db);
    // The entries that hold no number with the levels used instead, for the
    // note under the report; empty when all hold numbers.
    QString entries_note() const;

private:
    // A red frame and a tooltip on each entry that holds no number, naming the
    // level the run uses instead; none on the others.
    void mark_entries();

    SharedRunState& shared_;
    std::array<QLineEdit*, BAND_COUNT> entries_{};
    QLabel* z_label_;
    QLabel* a_label_;
    QPushButton* dec_button_;
    QPushButton* inc_button_;
};

}  // namespace korax
