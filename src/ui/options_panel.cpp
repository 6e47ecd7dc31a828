// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/options_panel.h"

#include <array>
#include <cstddef>
#include <string_view>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QString>

#include "model/settings.h"
#include "run/shared_run_state.h"
#include "ui/panel_layout.h"

namespace korax {

namespace {

// When a button of an exclusive group takes the focus, Qt removes the Tab stop of
// the others, so Tab would reach one crest factor only. Each stays a Tab stop,
// in table order; the arrow keys still move within the group.
class TabStopRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void focusInEvent(QFocusEvent* event) override {
        // The base class goes first because it is what takes the Tab stops away; restoring them
        // before it would have no effect.
        QRadioButton::focusInEvent(event);
        // Null for a button that belongs to no group.
        if (QButtonGroup* buttons = group())
            for (QAbstractButton* button : buttons->buttons()) button->setFocusPolicy(Qt::StrongFocus);
    }
};

// Between a check button and the one beside it that refines it.
constexpr int REFINING_SWITCH_INDENT_PX = 12;

QString text_of(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The options' grid: each widget left-aligned in its cell with the space beside
// it, and the buttons that write the shared settings.
class OptionsGrid {
public:
    OptionsGrid(QGridLayout* grid, QWidget* frame, SharedRunState& shared, const RunSettings& start)
        : grid_(grid), frame_(frame), shared_(&shared), start_(start) {}

    QBoxLayout* place(QWidget* widget, int row, int column, int side_px) {
        QLayout* cell = padded(widget, side_px, 0, side_px, 0, Qt::AlignLeft);
        grid_->addLayout(cell, row, column, Qt::AlignLeft);
        return qobject_cast<QBoxLayout*>(cell);
    }

    // The switches of a group in one column, one to a row from the top; a switch
    // that needs another stands beside that one's button, greyed while it is off.
    // Returns the number of rows taken.
    int switch_column(SwitchGroup group, int column, int side_px) {
        int row = 0;
        for (std::size_t i = 0; i < CORRECTION_SWITCHES.size(); ++i) {
            const CorrectionSwitch& correction = CORRECTION_SWITCHES[i];
            if (correction.group != group) continue;
            QCheckBox* button = switch_button(correction);
            if (correction.needs == nullptr) {
                placed_[i] = {button, place(button, row++, column, side_px)};
                continue;
            }
            const Placed& needed = placed_[static_cast<std::size_t>(correction_switch(correction.needs) -
                                                                    CORRECTION_SWITCHES.data())];
            needed.cell->addSpacing(REFINING_SWITCH_INDENT_PX);
            needed.cell->addWidget(button, 0, Qt::AlignLeft);
            button->setEnabled(needed.button->isChecked());
            QObject::connect(needed.button, &QCheckBox::toggled, button, &QWidget::setEnabled);
        }
        return row;
    }

    // The crest factors as one group of radio buttons, one to a row from `first_row`.
    void crest_choices(int first_row, int column) {
        auto* crest_group = new QButtonGroup(frame_);
        const struct {
            const char* name;
            const char* text;
            int crest;
        } choices[] = {
            {"crest_0_radio", "3 dB (sine)", *crest_setting_for_db(3)},
            {"crest_6_radio", "9 dB (speech compressed by 3 dB)", *crest_setting_for_db(9)},
            {"crest_9_radio", "12 dB (uncompressed speech)", *crest_setting_for_db(12)},
        };
        int row = first_row;
        for (const auto& choice : choices) {
            auto* radio = new TabStopRadioButton(choice.text, frame_);
            radio->setObjectName(choice.name);
            radio->setChecked(choice.crest == start_.analysis.crest);
            crest_group->addButton(radio, choice.crest);
            place(radio, row++, column, 0);
        }
        SharedRunState* const shared = shared_;
        QObject::connect(crest_group, &QButtonGroup::idToggled, crest_group,
                         [shared](int crest, bool checked) {
                             if (!checked) return;
                             shared->change_settings([crest](RunSettings& s) { s.analysis.crest = crest; });
                         });
    }

private:
    // A switch's check button, which writes its field of the analysis settings.
    QCheckBox* switch_button(const CorrectionSwitch& correction) {
        auto* button = new QCheckBox(text_of(correction.window_text), frame_);
        button->setObjectName(text_of(correction.name) + "_check");
        const auto field = correction.field;
        button->setChecked(start_.analysis.*field);
        SharedRunState* const shared = shared_;
        QObject::connect(button, &QCheckBox::toggled, button, [shared, field](bool on) {
            shared->change_settings([field, on](RunSettings& s) { s.analysis.*field = on; });
        });
        return button;
    }

    struct Placed {
        QCheckBox* button = nullptr;
        QBoxLayout* cell = nullptr;
    };

    QGridLayout* grid_;
    QWidget* frame_;
    SharedRunState* shared_;
    RunSettings start_;
    std::array<Placed, CORRECTION_SWITCHES.size()> placed_{};
};

}  // namespace

OptionsPanel::OptionsPanel(SharedRunState& shared, QWidget* parent) : QWidget(parent) {
    const RunSettings start = shared.copy_run_settings();
    OptionsGrid options(grid_row_layout(this, "options_panel", 6), this, shared, start);

    options.place(new QLabel("Input signal:", this), 0, 0, 8);
    const int crest_row = options.switch_column(SwitchGroup::input_signal, 1, 0);
    options.place(new QLabel("Crest factor:", this), crest_row, 0, 8);
    options.crest_choices(crest_row, 1);

    options.place(new QLabel("     ", this), 0, 2, 8);
    options.place(new QLabel("Hearing-related aspects:", this), 0, 3, 8);
    options.switch_column(SwitchGroup::hearing, 4, 8);
    options.place(new QLabel("Noise:", this), 0, 5, 8);

    auto* include = new QCheckBox("include", this);
    include->setObjectName("noise_check");
    include->setChecked(start.apply_noise);
    SharedRunState* const settings = &shared;
    QObject::connect(include, &QCheckBox::toggled, this, [this, settings](bool on) {
        settings->change_settings([on](RunSettings& s) { s.apply_noise = on; });
        emit noise_switched();
    });
    options.place(include, 0, 6, 8);
}

}  // namespace korax
