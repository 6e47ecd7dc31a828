// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include <QCheckBox>
#include <QPushButton>

#include "app_fixture.h"

namespace korax::test {
namespace {

// One user action on the noise panel.
struct SetText {  // the program writes the whole text at once
    // Index from 0 to 6, lowest band first; it goes unchecked to noise_entry().
    int band;
    const char* text;
};
struct Type {  // the user selects the entry's text and types over it
    int band;
    // An empty string stands for deleting the selected text, which the test does with Backspace.
    const char* text;
};
struct Press {  // "+1 dB" (+1) or "-1 dB" (-1), called directly even if disabled
    int direction;
};
struct Include {  // the "include" check button
    bool on;
};
using Action = std::variant<SetText, Type, Press, Include>;

// One row of the table: the actions run in order on a new app, then the state of the whole panel
// is compared. The entries are the raw texts, while noise_levels are the numbers the analysis
// would get; the two differ when an entry holds no number.
struct NoiseCase {
    const char* name;
    std::vector<Action> actions;
    QStringList entries;
    BandValues noise_levels;
    // The totals of noise_levels, worked out by hand: 10 lg of the sum of 10^(L/10),
    // with the A weighting added to each band first.
    const char* z_label;
    // Both labels are compared as complete strings, including the padding before the number: two
    // spaces before 68.6 but one before -11.5.
    const char* a_label;
    // False in the cases that end with noise excluded. Typing into an entry then doesn't enable
    // the step buttons again.
    bool buttons_enabled = true;
    // The entries framed in red as holding no number, each with the level that
    // its tooltip says the analysis uses instead; no other entry is marked.
    std::vector<std::pair<int, const char*>> marks = {};
};

// The starting point of every case. As a check on the hand-worked totals: 60, 62, 65, 60, 55, 50
// and 42 dB sum to about 7.18 million in linear terms, and 10 lg of that is 68.6 dB.
const BandValues DEFAULTS = DEFAULT_NOISE_LEVELS;
const QStringList DEFAULT_TEXTS = {"60.0", "62.0", "65.0", "60.0", "55.0", "50.0", "42.0"};
const QStringList EXCLUDED_TEXTS = {"-20.0", "-20.0", "-20.0", "-20.0", "-20.0", "-20.0", "-20.0"};
// The levels behind EXCLUDED_TEXTS. Seven equal bands add 10 lg 7, about 8.45 dB, so the Z total
// is -20 + 8.45, shown as -11.5.
const BandValues EXCLUDED = {-20.0, -20.0, -20.0, -20.0, -20.0, -20.0, -20.0};

// Takes the list by value, so the shared constant passed in stays unchanged and each case gets its
// own copy.
QStringList with(QStringList texts, int band, const char* text) {
    texts[band] = text;
    return texts;
}
// The same for the numbers; the first argument selects the overload. The cast is there because the
// container is indexed with an unsigned type, so band must not be negative.
BandValues with(BandValues levels, int band, double level) {
    levels[static_cast<std::size_t>(band)] = level;
    return levels;
}

// The rules behind the rows: levels change only when all seven entries hold numbers, so one bad
// entry holds back edits in the others too. In the case with "abc" and "52,5", the 40 typed into
// band 6 is not used and its level stays 42. A step moves each number by 1 dB and writes it with
// one decimal, while an entry without a number becomes 65.0 in either direction. Switching off
// saves the levels, or the defaults if an entry is invalid, and switching on restores them.
std::vector<NoiseCase> noise_cases() {
    std::vector<Action> all_invalid;
    // Filling all seven bands shows that 65.0 is one fixed value for every band; with band 2 alone
    // it couldn't be told from that band's own default, which is 65.0 as well.
    for (int band = 0; band < 7; ++band) all_invalid.push_back(SetText{band, "x"});
    all_invalid.push_back(Press{+1});

    // Where a case expects 60.2 or 61.2 from 60.25, the exact half is rounded to the even digit
    // when written with one decimal. The level is then read back from that text, so it is 61.2 and
    // not 61.25.
    return {
        {"step up",
         {Press{+1}},
         {"61.0", "63.0", "66.0", "61.0", "56.0", "51.0", "43.0"},
         {61, 63, 66, 61, 56, 51, 43},
         "Noise Z-level:  69.6 dB",
         "Noise A-level:  66.2 dB"},
        {"step down",
         {Press{-1}},
         {"59.0", "61.0", "64.0", "59.0", "54.0", "49.0", "41.0"},
         {59, 61, 64, 59, 54, 49, 41},
         "Noise Z-level:  67.6 dB",
         "Noise A-level:  64.2 dB"},
        {"cleared entry changes nothing",
         {Type{2, ""}},
         with(DEFAULT_TEXTS, 2, ""),
         DEFAULTS,
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB",
         true,
         {{2, "65.0"}}},
        {"cleared entry stepped up becomes 65.0",
         {Type{2, ""}, Press{+1}},
         {"61.0", "63.0", "65.0", "61.0", "56.0", "51.0", "43.0"},
         {61, 63, 65, 61, 56, 51, 43},
         "Noise Z-level:  69.1 dB",
         "Noise A-level:  65.8 dB"},
        {"cleared entry stepped down becomes 65.0 too",
         {Type{2, ""}, Press{-1}},
         {"59.0", "61.0", "65.0", "59.0", "54.0", "49.0", "41.0"},
         {59, 61, 65, 59, 54, 49, 41},
         "Noise Z-level:  68.0 dB",
         "Noise A-level:  64.7 dB"},
        {"all entries invalid then step up",
         all_invalid,
         {"65.0", "65.0", "65.0", "65.0", "65.0", "65.0", "65.0"},
         {65, 65, 65, 65, 65, 65, 65},
         "Noise Z-level:  73.5 dB",
         "Noise A-level:  72.0 dB"},
        {"typed value is used",
         {Type{0, "70.5"}},
         with(DEFAULT_TEXTS, 0, "70.5"),
         with(DEFAULTS, 0, 70.5),
         "Noise Z-level:  72.4 dB",
         "Noise A-level:  65.5 dB"},
        {"blanks around a number",
         {SetText{0, " 55 "}},
         with(DEFAULT_TEXTS, 0, " 55 "),
         with(DEFAULTS, 0, 55.0),
         "Noise Z-level:  68.1 dB",
         "Noise A-level:  65.2 dB"},
        {"exponent",
         {SetText{0, "5e1"}},
         with(DEFAULT_TEXTS, 0, "5e1"),
         with(DEFAULTS, 0, 50.0),
         "Noise Z-level:  68.0 dB",
         "Noise A-level:  65.2 dB"},
        {"plus sign",
         {SetText{0, "+57"}},
         with(DEFAULT_TEXTS, 0, "+57"),
         with(DEFAULTS, 0, 57.0),
         "Noise Z-level:  68.2 dB",
         "Noise A-level:  65.2 dB"},
        {"decimal comma is no number",
         {SetText{0, "70"}, SetText{0, "60,5"}},
         with(DEFAULT_TEXTS, 0, "60,5"),
         with(DEFAULTS, 0, 70.0),
         "Noise Z-level:  72.1 dB",
         "Noise A-level:  65.5 dB",
         true,
         {{0, "70.0"}}},
        {"two entries without a number, another one changed meanwhile",
         {SetText{1, "60.25"}, SetText{1, "abc"}, SetText{4, "52,5"}, SetText{6, "40"}},
         {"60.0", "abc", "65.0", "60.0", "52,5", "50.0", "40"},
         with(DEFAULTS, 1, 60.25),
         "Noise Z-level:  68.2 dB",
         "Noise A-level:  65.1 dB",
         true,
         {{1, "60.25"}, {4, "55.0"}}},
        {"the mark goes as soon as the entry holds a number",
         {SetText{3, "abc"}, SetText{3, "58"}},
         with(DEFAULT_TEXTS, 3, "58"),
         with(DEFAULTS, 3, 58.0),
         "Noise Z-level:  68.3 dB",
         "Noise A-level:  64.7 dB"},
        {"switching noise off takes the mark away",
         {SetText{3, "abc"}, Include{false}},
         EXCLUDED_TEXTS,
         EXCLUDED,
         "Noise Z-level: -11.5 dB",
         "Noise A-level: -13.0 dB",
         false},
        {"no number typed while excluded is marked too",
         {Include{false}, Type{5, "x"}},
         with(EXCLUDED_TEXTS, 5, "x"),
         EXCLUDED,
         "Noise Z-level: -11.5 dB",
         "Noise A-level: -13.0 dB",
         false,
         {{5, "-20.0"}}},
        {"nan is no number",
         {SetText{0, "nan"}},
         with(DEFAULT_TEXTS, 0, "nan"),
         DEFAULTS,
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB",
         true,
         {{0, "60.0"}}},
        {"inf is no number",
         {SetText{0, "-inf"}},
         with(DEFAULT_TEXTS, 0, "-inf"),
         DEFAULTS,
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB",
         true,
         {{0, "60.0"}}},
        {"overflow is no number",
         {SetText{0, "1e400"}},
         with(DEFAULT_TEXTS, 0, "1e400"),
         DEFAULTS,
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB",
         true,
         {{0, "60.0"}}},
        {"finer part lost at a step",
         {SetText{0, "60.25"}, Press{+1}},
         {"61.2", "63.0", "66.0", "61.0", "56.0", "51.0", "43.0"},
         {61.2, 63, 66, 61, 56, 51, 43},
         "Noise Z-level:  69.6 dB",
         "Noise A-level:  66.2 dB"},
        {"switch off",
         {Include{false}},
         EXCLUDED_TEXTS,
         EXCLUDED,
         "Noise Z-level: -11.5 dB",
         "Noise A-level: -13.0 dB",
         false},
        {"steps do nothing while excluded",
         {Include{false}, Press{+1}, Press{-1}},
         EXCLUDED_TEXTS,
         EXCLUDED,
         "Noise Z-level: -11.5 dB",
         "Noise A-level: -13.0 dB",
         false},
        {"switch on writes the saved levels back with one decimal",
         {SetText{0, "60.25"}, SetText{1, "62"}, Include{false}, Include{true}},
         with(DEFAULT_TEXTS, 0, "60.2"),
         with(DEFAULTS, 0, 60.2),
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB"},
        {"switch off with an invalid entry saves the defaults",
         {SetText{0, "70"}, SetText{3, "abc"}, Include{false}, Include{true}},
         DEFAULT_TEXTS,
         DEFAULTS,
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB"},
        {"typed while excluded is used",
         {Include{false}, Type{0, "30"}},
         with(EXCLUDED_TEXTS, 0, "30"),
         with(EXCLUDED, 0, 30.0),
         "Noise Z-level:  30.0 dB",
         "Noise A-level:  13.9 dB",
         false},
        {"typed while excluded is lost at switch on",
         {Include{false}, Type{0, "30"}, Include{true}},
         DEFAULT_TEXTS,
         DEFAULTS,
         "Noise Z-level:  68.6 dB",
         "Noise A-level:  65.2 dB"},
    };
}

using NoisePanel = AppTest;

bool is_framed_red(QLineEdit* entry) {
    // grab() renders the widget into a pixmap, so the frame can be tested without showing the
    // window.
    const QImage image = entry->grab().toImage();
    // The middle of the left edge lies on the frame and clear of the corners, which a style may
    // round, and of the text inside.
    const QColor left = image.pixelColor(0, image.height() / 2);
    // Limits instead of one exact colour, so the shade may vary; a grey or white border fails on
    // green and blue.
    return left.red() > 180 && left.green() < 60 && left.blue() < 60;
}

TEST_F(NoisePanel, EditsStepsAndSwitchKeepEntriesLevelsSettingsAndLabelsInStep) {
    for (const NoiseCase& c : noise_cases()) {
        SCOPED_TRACE(c.name);
        // The expectations count from the default levels, so each case needs a new app; levels
        // saved or typed by the case before would otherwise carry over. Widgets are looked up
        // after this call so that they belong to the new app.
        make_app();
        auto* include = find<QCheckBox>("noise_check");
        for (const Action& action : c.actions) {
            if (const auto* set = std::get_if<SetText>(&action)) {
                noise_entry(set->band)->setText(set->text);
            } else if (const auto* type = std::get_if<Type>(&action)) {
                QLineEdit* entry = noise_entry(type->band);
                // Typing replaces the selection. Each key changes the text on its own, so "70.5"
                // passes through "7", "70" and "70." and the panel handles every stage, unlike
                // setText() with its single change.
                entry->selectAll();
                // keyClicks() with an empty string sends no key at all, so clearing the entry
                // needs a real Backspace on the selection.
                if (*type->text == '\0')
                    QTest::keyClick(entry, Qt::Key_Backspace);
                else
                    QTest::keyClicks(entry, type->text);
            } else if (const auto* press = std::get_if<Press>(&action)) {
                // The handlers are called directly because a click on a disabled button would do
                // nothing, and the case about steps while excluded could then not show that the
                // handlers themselves hold back.
                press->direction > 0 ? app->_increment_noise() : app->_decrement_noise();
            } else {
                // The last branch takes for granted that only Include is left. If Action gains
                // another alternative, std::get throws here until a branch is added for it.
                include->setChecked(std::get<Include>(action).on);
            }
        }

        // The texts are compared as typed: " 55 " must keep its blanks and "5e1" its exponent,
        // though the levels are 55 and 50.
        EXPECT_EQ(entry_texts(), c.entries);
        EXPECT_EQ(app->run_settings().analysis.noise_levels, c.noise_levels);
        EXPECT_EQ(find<QLabel>("noise_z_label")->text().toStdString(), c.z_label);
        EXPECT_EQ(find<QLabel>("noise_a_label")->text().toStdString(), c.a_label);
        EXPECT_EQ(find<QPushButton>("noise_inc_btn")->isEnabled(), c.buttons_enabled);
        EXPECT_EQ(find<QPushButton>("noise_dec_btn")->isEnabled(), c.buttons_enabled);
        // The entries accept typing even while noise is excluded, which the "typed while excluded"
        // cases depend on.
        for (QLineEdit* entry : noise_entries()) EXPECT_FALSE(entry->isReadOnly());
        for (int band = 0; band < 7; ++band) {
            SCOPED_TRACE(band);
            QLineEdit* entry = noise_entry(band);
            // Looks up the expected mark for this band. Reaching the end means the band must be
            // unmarked, and then both the red frame and the tooltip have to be absent.
            const auto mark = std::find_if(c.marks.begin(), c.marks.end(),
                                           [band](const auto& m) { return m.first == band; });
            EXPECT_EQ(is_framed_red(entry), mark != c.marks.end());
            // For a cleared band 2 the text ends in "the last levels that did, 65.0 dB here."; the
            // level is written as the case gives it, so 60.25 keeps its second decimal.
            EXPECT_EQ(entry->toolTip().toStdString(),
                      mark == c.marks.end()
                          ? std::string()
                          : std::string("Not a number: until all seven entries hold numbers, the "
                                        "analysis uses the last levels that did, ") +
                                mark->second + " dB here.");
        }
    }
}

// A red frame drawn around the entry, and a marked entry keeps its size.
TEST_F(NoisePanel, TheMarkIsARedFrameOfTheEntrysOwnSize) {
    show();
    QLineEdit* entry = noise_entry(2);
    const QSize before = entry->size();
    EXPECT_FALSE(is_framed_red(entry));
    entry->setText("52,5");
    EXPECT_TRUE(is_framed_red(entry));
    EXPECT_EQ(entry->size(), before);
    // The current size alone could be held by the layout, so the preferred height is compared with
    // that of an unmarked neighbour as well: a larger hint would make the row grow at the next
    // layout.
    EXPECT_EQ(entry->sizeHint().height(), noise_entry(1)->sizeHint().height());
}

// Two steps up and one down leave +1 dB, so 60.0 ends at 61.0. Swapped buttons would end at 59.0,
// and a button without a connection at 59.0 or 62.0.
TEST_F(NoisePanel, StepButtonsAreWiredToTheSteps) {
    QTest::mouseClick(find<QPushButton>("noise_inc_btn"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("noise_inc_btn"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("noise_dec_btn"), Qt::LeftButton);
    EXPECT_EQ(entry_texts(), QStringList({"61.0", "63.0", "66.0", "61.0", "56.0", "51.0", "43.0"}));
}

TEST_F(NoisePanel, SwitchOffSavesTheEntriesAsTheyStand) {
    noise_entry(4)->setText("52.5");
    find<QCheckBox>("noise_check")->setChecked(false);
    // Band 4 defaults to 55, so 52.5 here shows that the edited entry was saved and not the
    // default.
    EXPECT_EQ(app->saved_noise_levels, with(DEFAULTS, 4, 52.5));
}

}  // namespace
}  // namespace korax::test
