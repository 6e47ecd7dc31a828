// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/noise_panel.h"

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
#include "run/shared_run_state.h"
#include "syntax/decimal_number.h"
#include "ui/panel_layout.h"

namespace korax {

namespace {

// What a step writes into an entry that holds no number, in both directions.
constexpr double NOISE_FALLBACK_DB = 65.0;
// Sets only the width of an entry, through entry_width; a longer text can still be typed and
// scrolls inside it.
constexpr int NOISE_ENTRY_CHARS = 8;
// The frame of an entry that holds no number; border and padding take the room
// of the style's own frame, so that the entry keeps its size.
constexpr const char* NO_NUMBER_STYLE =
    "QLineEdit { border: 2px solid #d00000; border-radius: 2px; padding: 1px; }";

// Reads the text afresh on each call, so an entry's text is the only copy of what was typed. An
// empty optional means no number; test it with has_value() or as a bool, since a level of 0 dB is
// a number too.
std::optional<double> entry_value(const QLineEdit* entry) {
    return decimal_value(entry->text().toStdString());
}

// For levels the panel writes after start-up. The text is read back as the level, so decimals
// beyond the first are gone once an entry was stepped or rewritten.
QString one_decimal(double level_db) { return QString::fromStdString(format_fixed(level_db, 0, 1)); }

// Shortest text that reads back as the same double, with at least one decimal.
QString start_text(double level_db) {
    // The shortest form of a double takes at most 24 characters, such as -2.2250738585072014e-308,
    // so 32 suffice; to_chars writes no terminating null, hence the end pointer below.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, level_db);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // 65.0 comes out as "65" and becomes "65.0", while 62.25 and 1e+30 stay as they are. The "n"
    // keeps "inf" and "nan" from getting a decimal.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return QString::fromStdString(text);
}

QString band_text(std::size_t band) {
    return QString::fromLatin1(FREQ_BANDS[band].data(), static_cast<qsizetype>(FREQ_BANDS[band].size()));
}

int entry_width(const QLineEdit* entry, int chars) {
    // QLineEdit keeps 2 px of its own on each side of the text, inside the frame.
    const int frame = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry);
    const QMargins text = entry->textMargins();
    // With digits 7 px wide, a 1 px frame and no text margins, 8 characters give 7 * 8 + 4 + 2 =
    // 62 px.
    return entry->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 2 * 2 + 2 * frame +
           text.left() + text.right();
}

}  // namespace

NoisePanel::NoisePanel(SharedRunState& shared, QWidget* parent) : QWidget(parent), shared_(shared) {
    QGridLayout* grid = grid_row_layout(this, "noise_panel", 8);

    auto* heading = new QLabel("Noise level (Ln) per band [dB SPL]:", this);
    grid->addWidget(heading, 0, 0, 1, 9, Qt::AlignLeft);

    const BandValues start_levels = shared_.copy_run_settings().analysis.noise_levels;
    // Bands take columns 0 to 6 of the grid; the totals in column 7 and the buttons in columns 8
    // and 9 rely on there being seven.
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const int column = static_cast<int>(k);
        auto* band = new QLabel(band_text(k), this);
        grid->addWidget(band, 1, column, Qt::AlignHCenter);

        auto* entry = new QLineEdit(this);
        entry->setObjectName(QStringLiteral("noise_entry_%1").arg(k));
        entry->setAccessibleName(QStringLiteral("Noise level ") + band_text(k));
        entry->setFixedWidth(entry_width(entry, NOISE_ENTRY_CHARS));
        // Written before the change hook exists, so it triggers no update.
        entry->setText(start_text(start_levels[k]));
        // textChanged also fires for setText, unlike textEdited, so step and write_levels publish
        // through this hook as typing does. update_totals reads every entry and both labels, so no
        // text may change from here until the constructor is done.
        QObject::connect(entry, &QLineEdit::textChanged, this, &NoisePanel::update_totals);
        grid->addLayout(padded(entry, 2, 0, 2, 0), 2, column);
        entries_[k] = entry;
    }

    z_label_ = new QLabel("Z-Noise Level: --.- dB", this);
    z_label_->setObjectName("noise_z_label");
    grid->addLayout(padded(z_label_, 12, 0, 12, 0, Qt::AlignHCenter), 1, 7);
    a_label_ = new QLabel("A-Noise Level: --.- dB", this);
    a_label_->setObjectName("noise_a_label");
    grid->addLayout(padded(a_label_, 12, 0, 12, 0, Qt::AlignHCenter), 2, 7);

    dec_button_ = new QPushButton("-1 dB", this);
    dec_button_->setObjectName("noise_dec_btn");
    QObject::connect(dec_button_, &QPushButton::clicked, this, [this] { step(-STEP_DB); });
    grid->addLayout(padded(dec_button_, 0, 4, 0, 4), 2, 8);
    inc_button_ = new QPushButton("+1 dB", this);
    inc_button_->setObjectName("noise_inc_btn");
    QObject::connect(inc_button_, &QPushButton::clicked, this, [this] { step(+STEP_DB); });
    grid->addLayout(padded(inc_button_, 0, 4, 0, 4), 2, 9);
}

std::optional<BandValues> NoisePanel::entry_levels() const {
    BandValues levels{};
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        const std::optional<double> value = entry_value(entries_[k]);
        // One entry without a number voids the whole row, so a mix of new and missing levels is
        // never handed out.
        if (!value) return std::nullopt;
        levels[k] = *value;
    }
    return levels;
}

void NoisePanel::update_totals() {
    const std::optional<BandValues> levels = entry_levels();
    // The settings and both totals stay at the last complete row. A valid edit in another entry is
    // held back as well, and is published once the last faulty entry is corrected.
    if (!levels) {
        mark_entries();
        return;
    }
    shared_.change_settings([&levels](RunSettings& s) { s.analysis.noise_levels = *levels; });

    const double z = total_level(*levels);
    const double a = total_level(*levels, A_WEIGHTING);
    z_label_->setText(QString::fromStdString("Noise Z-level: " + format_fixed(z, 5, 1) + " dB"));
    a_label_->setText(QString::fromStdString("Noise A-level: " + format_fixed(a, 5, 1) + " dB"));
    // Comes after the settings were changed, because mark_entries reads the levels in use from
    // there.
    mark_entries();
}

// An entry without a number leaves every level at the last values that were all
// numbers: the entry then shows what is not used, so it says what is.
void NoisePanel::mark_entries() {
    const BandValues used = shared_.copy_run_settings().analysis.noise_levels;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        QLineEdit* entry = entries_[k];
        const bool number = entry_value(entry).has_value();
        const QString style = number ? QString() : QString::fromLatin1(NO_NUMBER_STYLE);
        // This runs on every keystroke, and setting a style sheet makes Qt restyle the widget, so
        // it is set only when the state flips.
        if (entry->styleSheet() != style) entry->setStyleSheet(style);
        entry->setToolTip(number ? QString()
                                 : QStringLiteral("Not a number: until all seven entries hold numbers, the "
                                                  "analysis uses the last levels that did, %1 dB here.")
                                       .arg(start_text(used[k])));
    }
}

QString NoisePanel::entries_note() const {
    const BandValues used = shared_.copy_run_settings().analysis.noise_levels;
    QStringList entries;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        if (entry_value(entries_[k])) continue;
        // One arg call with three strings fills all places at once. Chained calls would take a
        // "%3" typed into the entry for a place to fill.
        entries << QStringLiteral("%1 \"%2\" (%3 dB used)")
                       .arg(band_text(k), entries_[k]->text(), start_text(used[k]));
    }
    if (entries.isEmpty()) return {};
    return QStringLiteral(
               "Noise entries that hold no number: %1. The report uses the last levels that "
               "were all numbers, as its noise line shows.")
        .arg(entries.join(QStringLiteral(", ")));
}

// Must be called after each change of apply_noise and once at the start, as the constructor leaves
// both buttons enabled.
void NoisePanel::update_step_buttons() {
    const bool apply_noise = shared_.copy_run_settings().apply_noise;
    inc_button_->setEnabled(apply_noise);
    dec_button_->setEnabled(apply_noise);
}

void NoisePanel::step(double step_db) {
    // Checked here too, since step can be called without the buttons.
    if (!shared_.copy_run_settings().apply_noise) return;
    for (QLineEdit* entry : entries_) {
        const std::optional<double> value = entry_value(entry);
        // An entry at 60.0 becomes 61.0 with "+1 dB"; one without a number becomes 65.0, with no
        // step added. Each changed text runs update_totals at once, so the settings pass through
        // partly stepped rows during the loop.
        entry->setText(one_decimal(value ? *value + step_db : NOISE_FALLBACK_DB));
    }
    // setText emits nothing when the text stays the same, so this call makes sure that the
    // settings, totals and marks match the finished row.
    update_totals();
}

void NoisePanel::write_levels(const BandValues& levels_db) {
    // Publishing happens through textChanged, entry by entry; while a later entry still holds no
    // number, nothing is published until the loop overwrites it. Unlike step, this also works
    // while noise is excluded.
    for (std::size_t k = 0; k < BAND_COUNT; ++k) entries_[k]->setText(one_decimal(levels_db[k]));
}

}  // namespace korax
