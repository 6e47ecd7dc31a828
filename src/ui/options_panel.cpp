// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "ui/panel_layout.h"
#include "ui/vovizuroror_app.h"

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
        QRadioButton::focusInEvent(event);
        if (QButtonGroup* buttons = group())
            for (QAbstractButton* button : buttons->buttons()) button->setFocusPolicy(Qt::StrongFocus);
    }
};

// Between a check button and the one beside it that refines it.
constexpr int REFINING_SWITCH_INDENT_PX = 12;

QString text_of(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

void VOVIzurororApp::_build_options_ui() {
    QGridLayout* grid = add_grid_row(root, "options_panel", 6);
    QWidget* frame = grid->parentWidget();

    const auto place = [grid](QWidget* widget, int row, int column, int side_px) {
        QLayout* cell = padded(widget, side_px, 0, side_px, 0, Qt::AlignLeft);
        grid->addLayout(cell, row, column, Qt::AlignLeft);
        return qobject_cast<QBoxLayout*>(cell);
    };
    const RunSettings start = run_settings();
    // Each switch's check button writes its field of the analysis settings.
    const auto check = [this, frame, &start](const CorrectionSwitch& correction) {
        auto* button = new QCheckBox(text_of(correction.window_text), frame);
        button->setObjectName(text_of(correction.name) + "_check");
        const auto field = correction.field;
        button->setChecked(start.analysis.*field);
        QObject::connect(button, &QCheckBox::toggled, button, [this, field](bool on) {
            shared->change_settings([field, on](RunSettings& s) { s.analysis.*field = on; });
        });
        return button;
    };
    // The switches of a group in one column, one to a row from the top; a switch
    // that needs another stands beside that one's button, greyed while it is off.
    struct Placed {
        QCheckBox* button;
        QBoxLayout* cell;
    };
    std::array<Placed, CORRECTION_SWITCHES.size()> placed{};
    const auto check_column = [&](SwitchGroup group, int column, int side_px) {
        int row = 0;
        for (std::size_t i = 0; i < CORRECTION_SWITCHES.size(); ++i) {
            const CorrectionSwitch& correction = CORRECTION_SWITCHES[i];
            if (correction.group != group) continue;
            QCheckBox* button = check(correction);
            if (correction.needs == nullptr) {
                placed[i] = {button, place(button, row++, column, side_px)};
                continue;
            }
            const Placed& needed = placed[static_cast<std::size_t>(correction_switch(correction.needs) -
                                                                   CORRECTION_SWITCHES.data())];
            needed.cell->addSpacing(REFINING_SWITCH_INDENT_PX);
            needed.cell->addWidget(button, 0, Qt::AlignLeft);
            button->setEnabled(needed.button->isChecked());
            QObject::connect(needed.button, &QCheckBox::toggled, button, &QWidget::setEnabled);
        }
        return row;
    };

    place(new QLabel("Input signal:", frame), 0, 0, 8);
    const int crest_row = check_column(SwitchGroup::input_signal, 1, 0);
    place(new QLabel("Crest factor:", frame), crest_row, 0, 8);

    auto* crest_group = new QButtonGroup(frame);
    const struct {
        const char* name;
        const char* text;
        int crest;
    } crest_choices[] = {
        {"crest_0_radio", "3 dB (sine)", *crest_setting_for_db(3)},
        {"crest_6_radio", "9 dB (speech compressed by 3 dB)", *crest_setting_for_db(9)},
        {"crest_9_radio", "12 dB (uncompressed speech)", *crest_setting_for_db(12)},
    };
    int row = crest_row;
    for (const auto& choice : crest_choices) {
        auto* radio = new TabStopRadioButton(choice.text, frame);
        radio->setObjectName(choice.name);
        radio->setChecked(choice.crest == start.analysis.crest);
        crest_group->addButton(radio, choice.crest);
        place(radio, row++, 1, 0);
    }
    QObject::connect(crest_group, &QButtonGroup::idToggled, crest_group, [this](int crest, bool checked) {
        if (!checked) return;
        shared->change_settings([crest](RunSettings& s) { s.analysis.crest = crest; });
    });

    place(new QLabel("     ", frame), 0, 2, 8);
    place(new QLabel("Hearing-related aspects:", frame), 0, 3, 8);
    check_column(SwitchGroup::hearing, 4, 8);
    place(new QLabel("Noise:", frame), 0, 5, 8);

    auto* include = new QCheckBox("include", frame);
    include->setObjectName("noise_check");
    include->setChecked(start.apply_noise);
    QObject::connect(include, &QCheckBox::toggled, include, [this](bool on) {
        shared->change_settings([on](RunSettings& s) { s.apply_noise = on; });
        _toggle_noise();
    });
    place(include, 0, 6, 8);
}

}  // namespace korax
