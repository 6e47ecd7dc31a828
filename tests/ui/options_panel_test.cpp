// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "app_fixture.h"

namespace korax::test {
namespace {

using OptionsPanel = AppTest;

// Runs through the table of switches, so a new entry is covered as long as its check box is named
// after it with "_check" added.
TEST_F(OptionsPanel, CheckButtonsWriteTheirFieldOfTheSettingsAtOnce) {
    show();
    for (const CorrectionSwitch& correction : CORRECTION_SWITCHES) {
        const std::string name = std::string(correction.name) + "_check";
        SCOPED_TRACE(name);
        auto* button = find<QCheckBox>(name.c_str());
        const bool start = default_value(correction);
        // A copy of all settings, in which only the switch's own field is changed below. Comparing
        // the whole afterwards also catches a button that writes to a second field.
        RunSettings expected = app->run_settings();

        click_left_edge(button);
        EXPECT_EQ(button->isChecked(), !start);
        // The table holds a pointer to member. The dot binds tighter than the .* operator, so this
        // sets the field named by correction.field inside expected.analysis.
        expected.analysis.*correction.field = !start;
        EXPECT_EQ(app->run_settings(), expected);  // nothing else changed
        EXPECT_EQ(app->run_settings().analysis, expected.analysis);

        // The second click checks the way back and also returns the app to its defaults, which the
        // next switch in the loop starts from.
        click_left_edge(button);
        expected.analysis.*correction.field = start;
        EXPECT_EQ(app->run_settings(), expected);
    }
}

// "from band below" refines "Masking": it stands beside it, in its row, and is
// greyed while masking is off, keeping its own state for when masking is back.
TEST_F(OptionsPanel, FromBandBelowBesideMaskingGreyedWhileMaskingIsOff) {
    show();
    auto* mask = find<QCheckBox>("mask_check");
    auto* below = find<QCheckBox>("mask_below_check");
    auto* thresh = find<QCheckBox>("thresh_check");
    // A widget's own position is relative to its parent, so both are mapped to the root before
    // they are compared.
    const QPoint mask_at = mask->mapTo(app->root, QPoint(0, 0));
    const QPoint below_at = below->mapTo(app->root, QPoint(0, 0));
    EXPECT_EQ(below_at.y(), mask_at.y());
    EXPECT_GT(below_at.x(), mask_at.x() + mask->width());
    EXPECT_EQ(thresh->mapTo(app->root, QPoint(0, 0)).x(), mask_at.x());  // still under "Masking"
    EXPECT_TRUE(below->isEnabled());
    EXPECT_FALSE(below->isChecked());

    // Switched on first, away from its default, so that a reset by the greying would show.
    click_left_edge(below);
    EXPECT_TRUE(app->run_settings().analysis.mask_from_band_below);
    click_left_edge(mask);
    EXPECT_FALSE(below->isEnabled());
    EXPECT_TRUE(below->isChecked());
    click_left_edge(below);  // greyed: the click does nothing
    // Fields not named keep their defaults. The refinement stays true in the settings even though
    // masking is off.
    EXPECT_EQ(app->run_settings().analysis,
              (AnalysisSettings{.apply_mask = false, .mask_from_band_below = true}));

    click_left_edge(mask);
    EXPECT_TRUE(below->isEnabled());
    EXPECT_EQ(app->run_settings().analysis, (AnalysisSettings{.mask_from_band_below = true}));
}

// The sequence covers a click on the initial choice, changes between buttons and a second click on
// the selected one, which must leave it selected.
TEST_F(OptionsPanel, CrestRadioButtonsFormOneGroupBoundToZeroSixNine) {
    show();
    const struct {
        const char* name;
        int crest;
    } choices[] = {{"crest_9_radio", 9},  // already selected: nothing changes
                   {"crest_0_radio", 0},
                   {"crest_6_radio", 6},
                   {"crest_6_radio", 6},
                   {"crest_9_radio", 9}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.name);
        click_left_edge(find<QRadioButton>(choice.name));
        EXPECT_EQ(app->run_settings().analysis.crest, choice.crest);
        // Counting the checked buttons shows that selecting one clears the others; a wrongly split
        // group would give two.
        int checked = 0;
        for (const char* name : {"crest_0_radio", "crest_6_radio", "crest_9_radio"})
            checked += find<QRadioButton>(name)->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(find<QRadioButton>(choice.name)->isChecked());
    }
}

TEST_F(OptionsPanel, IncludeSwitchesTheNoisePanel) {
    show();
    auto* include = find<QCheckBox>("noise_check");
    // Taken before the first click and then edited field by field, so both comparisons also show
    // that no unrelated setting changed.
    RunSettings expected = app->run_settings();

    click_left_edge(include);
    // Seven copies of the same text, one per band.
    EXPECT_EQ(entry_texts(), QStringList(7, "-20.0"));
    EXPECT_FALSE(find<QPushButton>("noise_inc_btn")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("noise_dec_btn")->isEnabled());
    // Excluding noise changes two things together: the flag and all seven levels, which drop to
    // -20 dB.
    expected.apply_noise = false;
    expected.analysis.noise_levels.fill(-20.0);
    EXPECT_EQ(app->run_settings(), expected);

    // The second click must bring back the levels saved by the first, both as texts with one
    // decimal and as numbers in the settings.
    click_left_edge(include);
    EXPECT_EQ(entry_texts(), QStringList({"60.0", "62.0", "65.0", "60.0", "55.0", "50.0", "42.0"}));
    EXPECT_TRUE(find<QPushButton>("noise_inc_btn")->isEnabled());
    expected.apply_noise = true;
    expected.analysis.noise_levels = {60.0, 62.0, 65.0, 60.0, 55.0, 50.0, 42.0};
    EXPECT_EQ(app->run_settings(), expected);
}

}  // namespace
}  // namespace korax::test
