// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers and keyboard users reach: accessible names, Tab stops.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTextEdit>

#include "app_fixture.h"

namespace korax::test {
namespace {

using KeyboardAccess = AppTest;

// The name a screen reader announces, through the accessibility interface.
QString accessible_name(QWidget* widget) {
    // Qt returns a null interface for a widget it can't describe. The result is then an empty
    // string, which matches none of the expected names, so the caller fails with a readable
    // difference instead of a crash.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST_F(KeyboardAccess, EntriesListAndReportHaveAccessibleNames) {
    const std::vector<std::pair<QString, QWidget*>> named = {
        {"Noise level 125Hz", noise_entry(0)},     {"Noise level 250Hz", noise_entry(1)},
        {"Noise level 500Hz", noise_entry(2)},     {"Noise level 1kHz", noise_entry(3)},
        {"Noise level 2kHz", noise_entry(4)},      {"Noise level 4kHz", noise_entry(5)},
        {"Noise level 8kHz", noise_entry(6)},      {"Chosen files", find<QListWidget>("file_listbox")},
        {"Report", find<QTextEdit>("result_box")},
    };
    // findChildren searches the whole tree below the root, not just direct children, so a
    // duplicate name in any nested panel is seen.
    const QList<QWidget*> all = app->root->findChildren<QWidget*>();
    for (const auto& [name, widget] : named) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(accessible_name(widget), name);
        // Found by its name alone, and only that one widget.
        std::vector<QWidget*> found;
        for (QWidget* w : all)
            if (w->accessibleName() == name) found.push_back(w);
        // The pointers are compared as a whole list: no match gives an empty vector and a
        // duplicate gives two elements, and both differ from the single expected widget.
        EXPECT_EQ(found, std::vector<QWidget*>{widget});
    }
}

// Tab walks every check and radio button of the options in table order, whichever
// crest factor is selected; Shift+Tab walks back.
TEST_F(KeyboardAccess, EveryOptionIsATabStopInTableOrder) {
    // Key presses reach a focus widget only in an active window; without the wait below,
    // focusWidget() could still be null and its objectName() call would crash.
    show();
    app->root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->root));
    const QStringList order = {"speech_check", "crest_0_radio",    "crest_6_radio", "crest_9_radio",
                               "mask_check",   "mask_below_check", "thresh_check",  "noise_check"};
    for (const char* selected : {"crest_9_radio", "crest_0_radio", "crest_6_radio"}) {
        SCOPED_TRACE(selected);
        // The click selects the crest factor but may also move the focus, so the next line puts it
        // on the first stop again before the walk is recorded.
        click_left_edge(find<QRadioButton>(selected));
        find<QCheckBox>("speech_check")->setFocus(Qt::TabFocusReason);

        QStringList forward = {QApplication::focusWidget()->objectName()};
        // The starting widget is already in the list, so eight names take seven presses. The focus
        // widget is asked for anew each time because every press is meant to move it.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(forward.join(" ").toStdString(), order.join(" ").toStdString());

        // The way back starts where the forward walk ended. Names are prepended, so a correct walk
        // yields the same table order and can be compared with the same list.
        QStringList backward = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.prepend(QApplication::focusWidget()->objectName());
        }
        EXPECT_EQ(backward.join(" ").toStdString(), order.join(" ").toStdString());
        EXPECT_TRUE(find<QRadioButton>(selected)->isChecked()) << "Tab selects nothing";
    }
}

TEST_F(KeyboardAccess, ArrowKeysStillMoveWithinTheCrestFactors) {
    show();
    app->root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->root));
    auto* sine = find<QRadioButton>("crest_0_radio");
    click_left_edge(sine);
    // Focus is set explicitly so that the arrow key starts from this button, whatever the click
    // did with it.
    sine->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sine, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), find<QRadioButton>("crest_6_radio"));
    // Within the group an arrow key both moves the focus and selects: Down from crest 0 must land
    // on 6 and change the setting too.
    EXPECT_EQ(app->run_settings().analysis.crest, 6);
}

}  // namespace
}  // namespace korax::test
