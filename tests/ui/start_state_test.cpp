// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "run_fixture.h"

namespace korax::test {
namespace {

using StartState = AppTest;
using StartRun = RunInWindow;

// What a user meets at start: the window's title and place, no files, histograms
// that ask for an analysis first, and a first run that analyses with the default
// settings (test point A: STIr 0.329 at a crest factor of 12 dB with the speech
// spectrum, masking, the hearing threshold and the default noise levels).
TEST_F(StartRun, WindowAndAFirstRunShowTheDefaults) {
    EXPECT_EQ(app->root->windowTitle(), "KORAX v1.08, Post processing App for ZELVANO v2.90");
    EXPECT_EQ(app->root->size(), QSize(1000, 975));  // its place: window_on_screen_test.cpp
    // QWIDGETSIZE_MAX is Qt's own default for the maximum size, so this holds as long as nobody
    // sets a limit and the user can enlarge the window freely.
    EXPECT_EQ(app->root->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(find<QListWidget>("file_listbox")->count(), 0);
    QTest::mouseClick(find<QPushButton>("hist_btn"), Qt::LeftButton);
    EXPECT_EQ(dialogs.informations, std::vector<QString>{"Info: Please analyze the files first!"});

    choose({QString::fromStdString(std::string(KORAX_TEST_DATA_DIR) + "/cli/point_a.csv")});
    press_and_wait();
    const std::string report = find<QTextEdit>("result_box")->toPlainText().toStdString();
    // Each text is searched with a newline on both sides, so it has to be a whole line of the
    // report: "Min     = 0.3291" or an indented copy would not match. A change of column spacing
    // in the report fails here too.
    for (const char* line :
         {"Testpoints:                           1", "Speech spectrum (DIN 60268-16:2021):  Yes",
          "Crest factor:                         12 dB", "Masking:                              Yes",
          "Hearing threshold:                    Yes", "Noise included:                       Yes",
          "Noise level in dB:              60.0   62.0   65.0   60.0   55.0   50.0   42.0",
          "Min     = 0.329"})
        EXPECT_NE(report.find("\n" + std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(report.find("Masking from band below"), std::string::npos);
}

// A report line wider than the results area runs past its right edge: nothing
// wraps and no scroll bar across appears, while the one down is always there.
TEST_F(StartRun, ResultsAreaNeverWrapsAndAlwaysScrollsDown) {
    // isVisible() is true only once the window itself is shown, and the line layout measured below
    // needs the real width of the results area.
    show();
    QTextEdit* box = find<QTextEdit>("result_box");
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
    // The name alone is 204 characters long, which makes the report's file line too wide for the
    // box while staying below the usual limit of 255 for one file name.
    const QString file = write_test_points(std::string(200, 'w') + ".csv", 1);
    choose({file});
    press_and_wait();
    // Lets pending layout and paint events run, so that the scroll bars and the text layout are up
    // to date before they are measured.
    QTest::qWait(0);

    // Block numbers start at 0, so this is the third line of the report. The check of its ending
    // stops the test if the report's head changes, before another line is measured by mistake.
    const QTextBlock files_line = box->document()->findBlockByNumber(2);
    ASSERT_TRUE(files_line.text().endsWith("w.csv")) << files_line.text().toStdString();
    ASSERT_NE(files_line.layout(), nullptr);
    EXPECT_EQ(files_line.layout()->lineCount(), 1);
    // One layout line alone would also fit a short text. Only together with a natural width beyond
    // the viewport does it show that wrapping is off.
    EXPECT_GT(files_line.layout()->lineAt(0).naturalTextWidth(), box->viewport()->width());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
}

// Checks the widgets before any run, each found by its object name: renaming one in the window
// breaks this test even if nothing changes on screen.
TEST_F(StartState, WidgetsShowTheirTextsAndStartValues) {
    EXPECT_EQ(entry_texts(), QStringList({"60.0", "62.0", "65.0", "60.0", "55.0", "50.0", "42.0"}));
    // Both levels are energy sums of the seven entries. For Z, 10^6.0 + 10^6.2 + 10^6.5 + 10^6.0 +
    // 10^5.5 + 10^5.0 + 10^4.2 is about 7.18 million, and 10 * log10 of that is 68.6 dB. The
    // A-level adds the A-weighting of each band first, which gives 65.2 dB.
    EXPECT_EQ(find<QLabel>("noise_z_label")->text(), "Noise Z-level:  68.6 dB");
    EXPECT_EQ(find<QLabel>("noise_a_label")->text(), "Noise A-level:  65.2 dB");

    // The numbers in the crest radio names are 3 lower than the dB values in their texts:
    // crest_6_radio stands for 9 dB. Go by the text when choosing one in a test.
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {
        {"choose_files_btn", "Choose files"},
        {"reset_files_btn", "Reset files"},
        {"reset_path_btn", "Reset files and path"},
        {"noise_dec_btn", "-1 dB"},
        {"noise_inc_btn", "+1 dB"},
        {"speech_check", "Speech spectrum (DIN 60268-16:2021)"},
        {"crest_0_radio", "3 dB (sine)"},
        {"crest_6_radio", "9 dB (speech compressed by 3 dB)"},
        {"crest_9_radio", "12 dB (uncompressed speech)"},
        {"mask_check", "Masking"},
        {"mask_below_check", "from band below"},
        {"thresh_check", "Hearing threshold"},
        {"noise_check", "include"},
        {"analyze_btn", "Import and analyze"},
        {"cancel_btn", "Cancel"},
        {"hist_btn", "Display histograms"},
    };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.name);
        auto* widget = find<QAbstractButton>(button.name);
        // ASSERT leaves the whole test, not just this round of the loop, because the lines below
        // dereference the pointer.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->text(), button.text);
        EXPECT_TRUE(widget->isEnabled());
        const bool on = widget->isCheckable() && widget->isChecked();
        // Push buttons are not checkable and come out as false on both sides. Of the eight
        // checkable ones, five start on: speech, the 12 dB crest factor, masking, hearing
        // threshold and noise.
        const bool expected_on = widget->isCheckable() && std::string(button.name) != "crest_0_radio" &&
                                 std::string(button.name) != "crest_6_radio" &&
                                 std::string(button.name) != "mask_below_check";
        EXPECT_EQ(on, expected_on);
    }

    // Gathers the labels of all nested panels. The check below compares whole texts and asks only
    // whether each is present, not where or how often.
    const QStringList label_texts = [&] {
        QStringList texts;
        for (const QLabel* label : app->root->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }();
    for (const char* text :
         {"Noise level (Ln) per band [dB SPL]:", "125Hz", "250Hz", "500Hz", "1kHz", "2kHz", "4kHz", "8kHz",
          "Input signal:", "Crest factor:", "     ", "Hearing-related aspects:", "Noise:"})
        EXPECT_TRUE(label_texts.contains(text)) << text;

    EXPECT_EQ(find<QProgressBar>("progress")->orientation(), Qt::Horizontal);
    EXPECT_EQ(find<QProgressBar>("progress")->value(), 0);
    EXPECT_EQ(find<QProgressBar>("progress")->minimum(), 0);
    EXPECT_GT(find<QProgressBar>("progress")->maximum(), 0);  // 0..0 would be Qt's busy indicator
    EXPECT_EQ(find<QLabel>("progress_label")->text(), "Progress:");

    QTextEdit* box = find<QTextEdit>("result_box");
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_FALSE(box->isReadOnly());
    // The offscreen platform of Windows has no fixed-width system font (its font
    // database knows no font kinds); scripts/windows-window looks at the real window's.
#ifdef _WIN32
    const bool fixed_font_known = QGuiApplication::platformName() != "offscreen";
#else
    const bool fixed_font_known = true;
#endif
    if (fixed_font_known) {
        // QFontInfo describes the font Qt really found, while QFont would only repeat what was
        // asked for.
        EXPECT_TRUE(QFontInfo(box->font()).fixedPitch());
    }
    // The text is laid out with the document's default font, so the check of the widget's font
    // says something about the report only if the two agree.
    EXPECT_EQ(box->document()->defaultFont(), box->font());
}

// Walks Qt's focus chain instead of pressing Tab, so the result does not depend on which window is
// active or on how a group of radio buttons handles the key.
TEST_F(StartState, FocusMovesThroughTheRowsInOrder) {
    QStringList order;
    QWidget* first = find<QWidget>("choose_files_btn");
    QWidget* widget = first;
    // The chain is a ring, so the walk ends when it is back at the first button. The limit of 100
    // names stops it if it keeps collecting without getting there.
    do {
        // The policy is a set of bits: a widget that takes focus by click only is left out. So is
        // a widget without an object name, which means a new control needs a name to be noticed
        // here.
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty())
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first && order.size() < 100);
    EXPECT_EQ(order, QStringList({"choose_files_btn", "reset_files_btn", "reset_path_btn",   "file_listbox",
                                  "noise_entry_0",    "noise_entry_1",   "noise_entry_2",    "noise_entry_3",
                                  "noise_entry_4",    "noise_entry_5",   "noise_entry_6",    "noise_dec_btn",
                                  "noise_inc_btn",    "speech_check",    "crest_0_radio",    "crest_6_radio",
                                  "crest_9_radio",    "mask_check",      "mask_below_check", "thresh_check",
                                  "noise_check",      "analyze_btn",     "cancel_btn",       "hist_btn",
                                  "result_box"}));
}

// The widget's rectangle in the coordinates of its window, without the frame. geometry() is
// relative to the parent, so widgets in different panels could not be compared by it.
QRect in_window(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

TEST_F(StartState, RowsStackInOrderAndOnlyTheResultsAreaGrowsInHeight) {
    show();
    const char* rows[] = {"file_panel", "noise_panel", "options_panel",
                          "run_bar",    "hist_row",    "results_area"};
    std::vector<QRect> row_rects;
    for (const char* name : rows) row_rects.push_back(in_window(find<QWidget>(name)));
    for (std::size_t i = 1; i < row_rects.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        // QRect::bottom() is the last pixel row inside, top + height - 1. A row with top 0 and
        // height 100 has bottom 99, and the next one must start at 100: no gap and no overlap.
        EXPECT_EQ(row_rects[i].top(), row_rects[i - 1].bottom() + 1);
    }
    EXPECT_EQ(row_rects.front().top(), 0);
    EXPECT_EQ(row_rects.back().bottom(), app->root->height() - 1);

    // Spacing outside the rows: 8 px around the file and noise panels (plus 4 px
    // around the list), 6 px around the options, 10 px around the run bar.
    EXPECT_EQ(in_window(find<QListWidget>("file_listbox")).top(), 12);
    // The 12 px above the list are matched by 12 px below it, so the list alone sets the height of
    // the panel.
    EXPECT_EQ(row_rects[0].height(), find<QListWidget>("file_listbox")->height() + 24);
    EXPECT_EQ(in_window(noise_entry(0)).left(), 2);
    EXPECT_EQ(in_window(find<QWidget>("speech_check")).top(), row_rects[2].top() + 6);
    EXPECT_EQ(in_window(find<QWidget>("crest_9_radio")).bottom(), row_rects[2].bottom() - 6);
    // The tallest of the run bar's widgets: the button here, the progress bar in Windows' style.
    int run_bar_content = 0;
    // Direct children only: parts inside a composite widget must not count. The 20 px added below
    // are the margin of 10 px, above and below.
    for (const QWidget* w : find<QWidget>("run_bar")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        run_bar_content = std::max(run_bar_content, w->height());
    EXPECT_EQ(row_rects[3].height(), run_bar_content + 20);

    // Run bar: progress bar 200 px long, its label to its right.
    EXPECT_EQ(find<QProgressBar>("progress")->width(), 200);
    EXPECT_GE(in_window(find<QLabel>("progress_label")).left(),
              in_window(find<QProgressBar>("progress")).right());
    EXPECT_EQ(in_window(find<QWidget>("analyze_btn")).left(), 5);
    EXPECT_EQ(in_window(find<QPushButton>("hist_btn")).topLeft(), row_rects[4].topLeft() + QPoint(5, 5));
    const QRect box = in_window(find<QTextEdit>("result_box"));
    EXPECT_EQ(box.left(), 8);
    // The last pixel column is width - 1, so at a width of 1000 the box spans columns 8 to 991.
    EXPECT_EQ(box.right(), app->root->width() - 1 - 8);
    EXPECT_EQ(box.top(), row_rects[5].top() + 4);

    // Looks the rectangles up anew at each call and returns copies, so the list taken before the
    // resize stays as it was. The file list and the results box are missing because they are meant
    // to grow.
    const auto fixed = [this] {
        std::vector<QRect> rects;
        for (const char* name : {"choose_files_btn", "reset_path_btn", "noise_entry_0", "noise_entry_6",
                                 "noise_z_label", "noise_inc_btn", "speech_check", "crest_9_radio",
                                 "noise_check", "analyze_btn", "progress", "progress_label", "hist_btn"})
            rects.push_back(in_window(find<QWidget>(name)));
        return rects;
    };
    const std::vector<QRect> before = fixed();
    const QRect list_before = in_window(find<QListWidget>("file_listbox"));
    const QRect box_before = in_window(find<QTextEdit>("result_box"));

    app->root->resize(1300, 1175);
    QTest::qWait(0);
    // A window system may refuse or cut the size asked for. The differences below hold only for
    // exactly 300 px more width and 200 px more height than the 1000 x 975 at start, so the test
    // stops here otherwise.
    ASSERT_EQ(app->root->size(), QSize(1300, 1175));

    EXPECT_EQ(fixed(), before);
    const QRect list_after = in_window(find<QListWidget>("file_listbox"));
    EXPECT_EQ(list_after.topLeft(), list_before.topLeft());
    EXPECT_EQ(list_after.height(), list_before.height());
    EXPECT_EQ(list_after.width(), list_before.width() + 300);
    const QRect box_after = in_window(find<QTextEdit>("result_box"));
    EXPECT_EQ(box_after.topLeft(), box_before.topLeft());
    // Both the list and the box take the extra width, but the whole extra height goes to the box.
    EXPECT_EQ(box_after.size(), box_before.size() + QSize(300, 200));
}

TEST_F(StartState, FileListShowsFourLinesWithoutScrollBars) {
    show();
    QListWidget* list = find<QListWidget>("file_listbox");
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Five entries, one more than fits, so that the hidden scroll bars are due to the policy and
    // not to a lack of content.
    for (int i = 1; i <= 5; ++i) list->addItem(QString("/data/file%1.csv").arg(i));
    const int viewport = list->viewport()->height();
    // Item rectangles are in viewport coordinates. With lines of 17 px and a viewport of 68 px,
    // the fourth line ends at row 67, the last one visible, and the fifth starts at 68, just
    // outside. A larger font or item padding needs a taller list.
    EXPECT_LE(list->visualItemRect(list->item(3)).bottom(), viewport - 1);
    EXPECT_GE(list->visualItemRect(list->item(4)).top(), viewport);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
}

}  // namespace
}  // namespace korax::test
