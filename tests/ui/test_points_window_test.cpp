// SPDX-License-Identifier: GPL-3.0-or-later
// "Show test points...": the table against korax-cli's CSV export and notes of
// the same files, its marks, sorting, filter and copy, and the window's life.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/platform.h"
#include "test_files.h"

namespace korax::test {
namespace {

const std::string DATA = std::string(KORAX_TEST_DATA_DIR) + "/export/";
// room_b.csv: its second test point (lines 8-14) has an empty SPL field at line 10.
const QString ROOM_A = QString::fromStdString(DATA + "room_a.csv");
const QString ROOM_B = QString::fromStdString(DATA + "room_b.csv");
// zero_stir.csv: test point 1 is complete with STIr 0 (so no CIS), test point 2
// has an empty SPL field at line 9.
const QString ZERO_STIR = QString::fromStdString(DATA + "zero_stir.csv");

class TestPointsWindow : public AppTest {
protected:
    ScratchDir dir{"korax-ui-testpoints"};

    struct CliOutput {
        std::string out, err;
    };
    // Runs korax-cli to its end and returns both of its output streams as strings. Later calls
    // reuse the same two scratch files, which does not touch results already returned. The exit
    // status is checked with EXPECT because Google Test allows its ASSERT macros only in functions
    // returning void.
    CliOutput cli_csv(const QStringList& files) {
        std::vector<std::string> args = {"--format", "csv"};
        for (const QString& f : files) args.push_back(f.toStdString());
        EXPECT_EQ(platform::run_process(KORAX_CLI_PATH, args, dir / "cli.out", dir / "cli.err"), 0);
        return {read_file(dir / "cli.out"), read_file(dir / "cli.err")};
    }

    // Makes one full run through the user's path: choose files, press the button, wait. A new
    // choice replaces the earlier one: after a run over both rooms, a run with ROOM_B alone yields
    // 2 rows. A failed ASSERT leaves just this helper and not the test, so the callers still check
    // the window they get.
    void run_and_wait(const QStringList& files) {
        // Queued before select_files(), which is the call that asks for the files.
        dialogs.answers.push_back(files);
        app->select_files();
        QTest::mouseClick(find<QPushButton>("analyze_btn"), Qt::LeftButton);
        // qWaitFor keeps processing events while it waits, so the run can report back to the
        // window. It tests the condition at once, which is why the click must have set run_active
        // by the time it returns.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->run_active; }, 60000));
        ASSERT_TRUE(app->report_written);
    }

    // Chooses "Show test points..." in the results area's menu.
    QWidget* open_from_menu() {
        // The caller owns the menu it gets. It is never popped up: its actions are triggered
        // directly, so no menu loop blocks the test.
        std::unique_ptr<QMenu> menu(app->_results_context_menu());
        for (QAction* a : menu->actions()) {
            if (a->text() == "Show test points...") {
                EXPECT_TRUE(a->isEnabled());
                a->trigger();
            }
        }
        // Child objects are listed in the order they were added, so the last window is the newest
        // one. With no window open the result is null.
        return test_points_windows().empty() ? nullptr : test_points_windows().back();
    }

    // Finds the windows by title among the root's direct children; isWindow() leaves out the
    // panels embedded in the main window. A window counts until it is deleted, not just until it
    // is hidden.
    std::vector<QWidget*> test_points_windows() const {
        std::vector<QWidget*> windows;
        for (QWidget* w : app->root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isWindow() && w->windowTitle() == "Test points") windows.push_back(w);
        return windows;
    }

    // An index without data for the role gives an empty string, so a cell with no tooltip compares
    // equal to "".
    static QString cell(QTableView* table, int row, int column, int role = Qt::DisplayRole) {
        return table->model()->index(row, column).data(role).toString();
    }
    static QString mark(QTableView* table, int row, int role = Qt::DisplayRole) {
        return table->model()->headerData(row, Qt::Vertical, role).toString();
    }
    static QStringList column(QTableView* table, int c) {
        QStringList values;
        for (int row = 0; row < table->model()->rowCount(); ++row) values << cell(table, row, c);
        return values;
    }

    // Ctrl+C over the rows selected by `select`.
    static QString copy_rows(QTableView* table, const std::vector<int>& rows) {
        // Starts from an empty selection, as the Select flag below adds to what is selected. The
        // Rows flag widens each index from column 0 to its whole row.
        table->clearSelection();
        for (const int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Emptied first, so that a Ctrl+C that copies nothing returns "" and not the text of an
        // earlier copy.
        QApplication::clipboard()->clear();
        // The table takes the focus so that the key reaches it both as a key press and as a
        // shortcut. Focus needs an active window, so the tests that copy wait for that first.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }
};

TEST_F(TestPointsWindow, ShowsTheRunAsTheCsvExportWithMarksAndNotes) {
    {
        std::unique_ptr<QMenu> menu(app->_results_context_menu());
        bool found = false;
        for (QAction* a : menu->actions()) {
            if (a->text() != "Show test points...") continue;
            found = true;
            EXPECT_FALSE(a->isEnabled()) << "no report yet";
        }
        EXPECT_TRUE(found);
    }
    run_and_wait({ROOM_A, ROOM_B});
    QWidget* window = open_from_menu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), app->root);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* table = window->findChild<QTableView*>("test_points_table");
    ASSERT_NE(table, nullptr);

    const CliOutput cli = cli_csv({ROOM_A, ROOM_B});
    ASSERT_EQ(table->model()->rowCount(), 12);
    QStringList header;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        header << table->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(header.join(','), QString::fromStdString(cli.out.substr(0, cli.out.find('\n'))));

    // Every row copied is the export's row, byte for byte, header first.
    std::vector<int> all(12);
    for (int i = 0; i < 12; ++i) all[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(copy_rows(table, all).toStdString(), cli.out);

    // The report's digits on screen, the export's full value as tooltip.
    struct Cell {
        int row, column;
        const char* shown;
        const char* tooltip;
    };
    const std::vector<Cell> cells = {
        {0, 0, "", ""},  // filled in below: the path
        {0, 1, "1", ""},
        {0, 3, "2", ""},
        {0, 4, "0.001", "0.0014680751287062038"},
        {0, 5, "U", ""},
        {0, 6, "-1.833", "-1.833251718842527"},
        {0, 7, "55.8", "55.79787462480654"},
        {0, 9, "48.5", "48.5"},
        {0, 16, "0.005", "0.0050225727429342466"},
        {11, 2, "2", ""},
        {11, 3, "8", ""},
        {11, 4, "0.389", "0.38881161108638246"},
        {11, 5, "J", ""},
        {11, 7, "", ""},  // Z, A and L500 have no value: empty cells
        {11, 8, "", ""},
        {11, 11, "", ""},
        {11, 12, "45.0", "45"},
    };
    for (const Cell& c : cells) {
        if (c.column == 0) continue;
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(cell(table, c.row, c.column), c.shown);
        EXPECT_EQ(cell(table, c.row, c.column, Qt::ToolTipRole), c.tooltip);
    }
    EXPECT_EQ(cell(table, 0, 0), as_shown(ROOM_A));
    EXPECT_EQ(cell(table, 11, 0), as_shown(ROOM_B));

    // Only the test point with the empty field carries a mark.
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(mark(table, row), row == 11 ? "!" : "");
    }
    EXPECT_EQ(mark(table, 11, Qt::ToolTipRole),
              "Empty fields, analysed as no value: SPL of 500Hz at line 10 (" + as_shown(ROOM_B) + ")");

    // The notes: korax-cli's standard error without its prefix.
    auto* notes = window->findChild<QPlainTextEdit*>("read_notes");
    ASSERT_NE(notes, nullptr);
    std::string err = cli.err;
    std::erase(err, '\r');  // standard error is text on Windows: CR LF line ends
    EXPECT_EQ("korax-cli: " + notes->toPlainText().toStdString() + "\n", err);
    EXPECT_EQ(notes->toPlainText(), ROOM_B + ": 1 empty field, at line 10 (SPL), analysed as no value (NaN)");
    window->close();
}

// A result that is no number is no gap in the input: only an empty field marks.
TEST_F(TestPointsWindow, MarksOnlyTestPointsWithAnEmptyField) {
    run_and_wait({ZERO_STIR});
    QWidget* window = open_from_menu();
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<QTableView*>("test_points_table");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(cell(table, 0, 4), "0.000");
    EXPECT_EQ(cell(table, 0, 6), "") << "an STIr of 0 has no CIS";
    EXPECT_EQ(mark(table, 0), "");
    EXPECT_EQ(mark(table, 0, Qt::ToolTipRole), "");
    EXPECT_EQ(mark(table, 1), "!");
    EXPECT_EQ(mark(table, 1, Qt::ToolTipRole),
              "Empty fields, analysed as no value: SPL of 250Hz at line 9 (" + as_shown(ZERO_STIR) + ")");
    window->close();
}

TEST_F(TestPointsWindow, SortsFiltersAndCopiesTheRowsShown) {
    run_and_wait({ROOM_A, ROOM_B});
    QWidget* window = open_from_menu();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* table = window->findChild<QTableView*>("test_points_table");
    auto* filter = window->findChild<QComboBox*>("file_filter");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(filter, nullptr);
    // The entry for all files plus one for each of the two files.
    EXPECT_EQ(filter->count(), 3);

    // One combination of filter and sorting with the rows it must give. The cases run on the same
    // window one after another, so each also starts from the order its predecessor left.
    struct Case {
        int filter;  // combo index: 0 all files
        int column;  // -1: run order
        Qt::SortOrder order;
        QStringList test_points;  // column "testpoint" top to bottom
    };
    const std::vector<Case> cases = {
        {0, -1, Qt::AscendingOrder, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        // STIr 0.389 (12), 0.026 (11), 0.0099 (2-10, stable), 0.0015 (1).
        {0, 4, Qt::DescendingOrder, {"12", "11", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"}},
        {0, 4, Qt::AscendingOrder, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        // Z: no value sorts last either way.
        {0, 7, Qt::DescendingOrder, {"11", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12"}},
        {0, 7, Qt::AscendingOrder, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        // Bands best first: J (12) before U.
        {0, 5, Qt::AscendingOrder, {"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
        {0, 5, Qt::DescendingOrder, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {2, 4, Qt::DescendingOrder, {"12", "11"}},
        {1, 1, Qt::DescendingOrder, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " column " << c.column);
        filter->setCurrentIndex(c.filter);
        table->sortByColumn(c.column, c.order);
        // Column 1 counts on through the files of a run: room_b.csv holds 11 and 12, so filter 2
        // with descending STIr gives 12 (0.389) before 11 (0.026).
        EXPECT_EQ(column(table, 1), c.test_points);
    }

    // Copy takes the rows selected, in the order shown, under the header.
    filter->setCurrentIndex(0);
    table->sortByColumn(4, Qt::DescendingOrder);
    const std::string csv = cli_csv({ROOM_A, ROOM_B}).out;
    std::vector<std::string> lines;
    // Cuts the export into lines that keep their newline, so they can be joined again and compared
    // with copied text.
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find('\n', at);
        lines.push_back(csv.substr(at, end + 1 - at));
        at = end + 1;
    }
    // The header at index 0 and 12 rows after it, so lines[n] is the row of test point n.
    ASSERT_EQ(lines.size(), 13u);
    // By descending STIr, shown row 0 is test point 12 and shown row 11 is test point 1. The copy
    // must follow that order, not the order of the run.
    EXPECT_EQ(copy_rows(table, {0, 11}).toStdString(), lines[0] + lines[12] + lines[1]);
    EXPECT_EQ(copy_rows(table, {}).toStdString(), "") << "nothing selected, nothing copied";
    window->close();
}

TEST_F(TestPointsWindow, KeepsItsRunUntilClosedAndClosesWithTheMainWindow) {
    run_and_wait({ROOM_A, ROOM_B});
    // QPointer turns null when its object is destroyed, which lets the test see a deletion without
    // touching a dead window.
    QPointer<QWidget> first = open_from_menu();
    ASSERT_FALSE(first.isNull());
    run_and_wait({ROOM_B});
    QPointer<QWidget> second = open_from_menu();
    ASSERT_FALSE(second.isNull());
    // The second run opens a window of its own and does not refill the first, whose 12 rows are
    // checked next.
    EXPECT_EQ(test_points_windows().size(), 2u);
    EXPECT_EQ(first->findChild<QTableView*>("test_points_table")->model()->rowCount(), 12);
    EXPECT_EQ(second->findChild<QTableView*>("test_points_table")->model()->rowCount(), 2);

    // A close deletes the window; the other stays.
    first->close();
    // The deletion may come later than close() itself, through the event loop, so it is waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    EXPECT_FALSE(second.isNull());

    app->on_close();
    // Checked without waiting: the window must be gone by the time on_close() returns.
    EXPECT_TRUE(second.isNull());
}

// Later runs fill the result array of an earlier run once nothing shows it any
// more: never the one an open window shows.
TEST_F(TestPointsWindow, KeepsItsRowsWhileLaterRunsFillTheirResults) {
    const auto cells = [](QTableView* table) {
        QStringList all;
        for (int c = 0; c < table->model()->columnCount(); ++c) all << column(table, c);
        return all;
    };
    run_and_wait({ROOM_A, ROOM_B});
    QPointer<QWidget> window = open_from_menu();
    ASSERT_FALSE(window.isNull());
    auto* table = window->findChild<QTableView*>("test_points_table");
    const QStringList first = cells(table);
    const QString first_report = find<QTextEdit>("result_box")->toPlainText();

    app->shared->change_settings([](RunSettings& s) { s.analysis.crest = 0; });
    run_and_wait({ROOM_A, ROOM_B});
    run_and_wait({ROOM_A, ROOM_B});
    EXPECT_NE(find<QTextEdit>("result_box")->toPlainText(), first_report);
    EXPECT_EQ(cells(table), first);
    window->close();
}

}  // namespace
}  // namespace korax::test
