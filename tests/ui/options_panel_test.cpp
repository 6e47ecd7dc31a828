// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "app_fixture.h"

namespace korax::test {
namespace {

using OptionsPanel = AppTest;

TEST_F(OptionsPanel, CheckButtonsWriteTheirFieldAndSettingsAtOnce) {
    show();
    const struct {
        const char* name;
        bool VOVIzurororApp::*field;
        bool AnalysisSettings::*mirror;
    } checks[] = {
        {"speech_check", &VOVIzurororApp::apply_speech, &AnalysisSettings::apply_speech},
        {"mask_check", &VOVIzurororApp::apply_mask, &AnalysisSettings::apply_mask},
        {"thresh_check", &VOVIzurororApp::apply_thresh, &AnalysisSettings::apply_thresh},
    };
    for (const auto& check : checks) {
        SCOPED_TRACE(check.name);
        auto* button = find<QCheckBox>(check.name);
        AnalysisSettings expected = app->settings_copy();

        click_left_edge(button);
        EXPECT_FALSE(button->isChecked());
        EXPECT_FALSE((*app).*check.field);
        expected.*check.mirror = false;
        EXPECT_EQ(app->settings_copy(), expected);  // nothing else changed

        click_left_edge(button);
        EXPECT_TRUE((*app).*check.field);
        expected.*check.mirror = true;
        EXPECT_EQ(app->settings_copy(), expected);
    }
}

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
        EXPECT_EQ(app->crest_var, choice.crest);
        EXPECT_EQ(app->settings_copy().crest, choice.crest);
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
    AnalysisSettings expected = app->settings_copy();

    click_left_edge(include);
    EXPECT_FALSE(app->apply_noise);
    EXPECT_EQ(entry_texts(), QStringList(7, "-20.0"));
    EXPECT_FALSE(app->noise_inc_btn->isEnabled());
    EXPECT_FALSE(app->noise_dec_btn->isEnabled());
    expected.noise_levels.fill(-20.0);
    EXPECT_EQ(app->settings_copy(), expected);

    click_left_edge(include);
    EXPECT_TRUE(app->apply_noise);
    EXPECT_EQ(entry_texts(), QStringList({"60.0", "62.0", "65.0", "60.0", "55.0", "50.0", "42.0"}));
    EXPECT_TRUE(app->noise_inc_btn->isEnabled());
    expected.noise_levels = DEFAULT_NOISE_LEVELS;
    EXPECT_EQ(app->settings_copy(), expected);
}

}  // namespace
}  // namespace korax::test
