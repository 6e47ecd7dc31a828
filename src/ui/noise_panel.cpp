// SPDX-License-Identifier: GPL-3.0-or-later
#include <charconv>
#include <optional>
#include <string>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "model/levels.h"
#include "report/number_text.h"
#include "syntax/decimal_number.h"
#include "ui/panel_layout.h"
#include "ui/vovizuroror_app.h"

namespace korax {

namespace {

constexpr double NOISE_STEP_DB = 1.0;
// What a step writes into an entry that holds no number, in both directions.
constexpr double NOISE_FALLBACK_DB = 65.0;
constexpr int NOISE_ENTRY_CHARS = 8;
// The frame of an entry that holds no number; border and padding take the room
// of the style's own frame, so that the entry keeps its size.
constexpr const char* NO_NUMBER_STYLE =
    "QLineEdit { border: 2px solid #d00000; border-radius: 2px; padding: 1px; }";

std::optional<double> entry_value(const QLineEdit* entry) {
    return decimal_value(entry->text().toStdString());
}

// The seven values, or nothing if any entry holds no number.
std::optional<BandValues> entry_values(const std::array<QLineEdit*, BAND_COUNT>& entries) {
    BandValues levels{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const std::optional<double> value = entry_value(entries[k]);
        if (!value) return std::nullopt;
        levels[k] = *value;
    }
    return levels;
}

QString one_decimal(double level_db) { return QString::fromStdString(format_fixed(level_db, 0, 1)); }

// Shortest text that reads back as the same double, with at least one decimal.
QString start_text(double level_db) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, level_db);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return QString::fromStdString(text);
}

int entry_width(const QLineEdit* entry, int chars) {
    // QLineEdit keeps 2 px of its own on each side of the text, inside the frame.
    const int frame = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry);
    const QMargins text = entry->textMargins();
    return entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 2 * 2 + 2 * frame +
           text.left() + text.right();
}

}  // namespace

void VOVIzurororApp::_build_noise_ui() {
    QGridLayout* grid = add_grid_row(window_rows, "noise_panel", 8);
    QWidget* frame = grid->parentWidget();

    auto* heading = new QLabel("Noise level (Ln) per band [dB SPL]:", frame);
    grid->addWidget(heading, 0, 0, 1, 9, Qt::AlignLeft);

    const BandValues start_levels = run_settings().analysis.noise_levels;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const int column = static_cast<int>(k);
        const QString band_text =
            QString::fromLatin1(FREQ_BANDS[k].data(), static_cast<qsizetype>(FREQ_BANDS[k].size()));
        auto* band = new QLabel(band_text, frame);
        grid->addWidget(band, 1, column, Qt::AlignHCenter);

        auto* entry = new QLineEdit(frame);
        entry->setObjectName(QStringLiteral("noise_entry_%1").arg(k));
        entry->setAccessibleName(QStringLiteral("Noise level ") + band_text);
        entry->setFixedWidth(entry_width(entry, NOISE_ENTRY_CHARS));
        // Written before the change hook exists, so it triggers no update.
        entry->setText(start_text(start_levels[k]));
        QObject::connect(entry, &QLineEdit::textChanged, entry, [this] { _update_noise_ZA(); });
        grid->addLayout(padded(entry, 2, 0, 2, 0), 2, column);
        noise_vars[k] = entry;
    }

    noise_z_label = new QLabel("Z-Noise Level: --.- dB", frame);
    noise_z_label->setObjectName("noise_z_label");
    grid->addLayout(padded(noise_z_label, 12, 0, 12, 0, Qt::AlignHCenter), 1, 7);
    noise_a_label = new QLabel("A-Noise Level: --.- dB", frame);
    noise_a_label->setObjectName("noise_a_label");
    grid->addLayout(padded(noise_a_label, 12, 0, 12, 0, Qt::AlignHCenter), 2, 7);

    noise_dec_btn = new QPushButton("-1 dB", frame);
    noise_dec_btn->setObjectName("noise_dec_btn");
    QObject::connect(noise_dec_btn, &QPushButton::clicked, noise_dec_btn, [this] { _decrement_noise(); });
    grid->addLayout(padded(noise_dec_btn, 0, 4, 0, 4), 2, 8);
    noise_inc_btn = new QPushButton("+1 dB", frame);
    noise_inc_btn->setObjectName("noise_inc_btn");
    QObject::connect(noise_inc_btn, &QPushButton::clicked, noise_inc_btn, [this] { _increment_noise(); });
    grid->addLayout(padded(noise_inc_btn, 0, 4, 0, 4), 2, 9);
}

void VOVIzurororApp::_update_noise_ZA() {
    const std::optional<BandValues> levels = entry_values(noise_vars);
    if (!levels) {
        _mark_noise_entries();
        return;
    }
    shared->change_settings([&levels](RunSettings& s) { s.analysis.noise_levels = *levels; });

    const double z = total_level(*levels);
    const double a = total_level(*levels, A_WEIGHTING);
    noise_z_label->setText(QString::fromStdString("Noise Z-level: " + format_fixed(z, 5, 1) + " dB"));
    noise_a_label->setText(QString::fromStdString("Noise A-level: " + format_fixed(a, 5, 1) + " dB"));
    _mark_noise_entries();
}

// An entry without a number leaves every level at the last values that were all
// numbers: the entry then shows what is not used, so it says what is.
void VOVIzurororApp::_mark_noise_entries() {
    const BandValues used = run_settings().analysis.noise_levels;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        QLineEdit* entry = noise_vars[k];
        const bool number = entry_value(entry).has_value();
        const QString style = number ? QString() : QString::fromLatin1(NO_NUMBER_STYLE);
        if (entry->styleSheet() != style) entry->setStyleSheet(style);
        entry->setToolTip(number ? QString()
                                 : QStringLiteral("Not a number: until all seven entries hold numbers, the "
                                                  "analysis uses the last levels that did, %1 dB here.")
                                       .arg(start_text(used[k])));
    }
}

QString VOVIzurororApp::_noise_entries_note() const {
    const BandValues used = run_settings().analysis.noise_levels;
    QStringList entries;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        if (entry_value(noise_vars[k])) continue;
        entries << QStringLiteral("%1 \"%2\" (%3 dB used)")
                       .arg(QString::fromLatin1(FREQ_BANDS[k].data(),
                                                static_cast<qsizetype>(FREQ_BANDS[k].size())),
                            noise_vars[k]->text(), start_text(used[k]));
    }
    if (entries.isEmpty()) return {};
    return QStringLiteral(
               "Noise entries that hold no number: %1. The report uses the last levels that "
               "were all numbers, as its noise line shows.")
        .arg(entries.join(QStringLiteral(", ")));
}

void VOVIzurororApp::_update_noise_buttons() {
    const bool apply_noise = run_settings().apply_noise;
    noise_inc_btn->setEnabled(apply_noise);
    noise_dec_btn->setEnabled(apply_noise);
}

void VOVIzurororApp::_increment_noise() { _step_noise(+NOISE_STEP_DB); }

void VOVIzurororApp::_decrement_noise() { _step_noise(-NOISE_STEP_DB); }

void VOVIzurororApp::_step_noise(double step_db) {
    if (!run_settings().apply_noise) return;
    for (QLineEdit* entry : noise_vars) {
        const std::optional<double> value = entry_value(entry);
        entry->setText(one_decimal(value ? *value + step_db : NOISE_FALLBACK_DB));
    }
    _update_noise_ZA();
}

void VOVIzurororApp::_write_noise_entries(const BandValues& levels_db) {
    for (std::size_t k = 0; k < BAND_COUNT; ++k) noise_vars[k]->setText(one_decimal(levels_db[k]));
}

void VOVIzurororApp::_toggle_noise() {
    if (run_settings().apply_noise) {
        _write_noise_entries(saved_noise_levels);
    } else {
        saved_noise_levels = entry_values(noise_vars).value_or(DEFAULT_NOISE_LEVELS);
        BandValues excluded{};
        excluded.fill(EXCLUDED_NOISE_LEVEL);
        _write_noise_entries(excluded);
    }
    _update_noise_ZA();
    _update_noise_buttons();
}

}  // namespace korax
