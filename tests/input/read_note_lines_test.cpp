// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/read_notes.h"

namespace korax {
namespace {

// Feeds hand-filled read notes to read_note_lines and compares the message lines it returns with
// the expected text. A table drives a selection of one file through singular and plural wording,
// single lines and line ranges, and files too short for a test point. A final selection of two
// files checks that each message carries its own file's name, in selection order.
TEST(ReadNoteLines, OneLinePerFileAndKind) {
    struct Case {
        const char* name;
        FileReadNotes notes;
        // Expected messages in order, left-over rows before empty fields; an empty list means the
        // file gives no message.
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"nothing to say", {.rows = 14}, {}},
        {"rows left over",
         {.rows = 59, .left_over_rows = 3, .left_over_first_line = 57, .left_over_last_line = 59},
         {"room.csv: 3 rows after the last complete test point were not used (lines 57-59)"}},
        {"one row left over",
         {.rows = 8, .left_over_rows = 1, .left_over_first_line = 9, .left_over_last_line = 9},
         {"room.csv: 1 row after the last complete test point was not used (line 9)"}},
        {"empty fields",
         {.rows = 14, .empty_fields = 2, .first_empty_line = 12, .first_empty_field = "SPL"},
         {"room.csv: 2 empty fields, first at line 12 (SPL), analysed as no value (NaN)"}},
        {"one empty field",
         {.rows = 7, .empty_fields = 1, .first_empty_line = 3, .first_empty_field = "mti_raw"},
         {"room.csv: 1 empty field, at line 3 (mti_raw), analysed as no value (NaN)"}},
        {"both",
         {.rows = 9,
          .left_over_rows = 2,
          .left_over_first_line = 10,
          .left_over_last_line = 12,
          .empty_fields = 7,
          .first_empty_line = 1,
          .first_empty_field = "mti_raw"},
         {"room.csv: 2 rows after the last complete test point were not used (lines 10-12)",
          "room.csv: 7 empty fields, first at line 1 (mti_raw), analysed as no value (NaN)"}},
        {"no rows", {}, {"room.csv: no complete test point (no rows; a test point has seven)"}},
        {"six rows",
         {.rows = 6, .left_over_rows = 6, .left_over_first_line = 1, .left_over_last_line = 6},
         {"room.csv: no complete test point (6 rows; a test point has seven)"}},
        {"one row",
         {.rows = 1, .left_over_rows = 1, .left_over_first_line = 4, .left_over_last_line = 4},
         {"room.csv: no complete test point (1 row; a test point has seven)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Selection selection;
        selection.files = {"room.csv"};
        // Notes pair with files by index, so both lists need the same length.
        selection.file_notes = {c.notes};
        EXPECT_EQ(read_note_lines(selection), c.lines);
    }

    Selection two;
    two.files = {"a.csv", "b.csv"};
    // Default notes mean zero rows, which still gives a message.
    two.file_notes = {{},
                      {.rows = 8, .left_over_rows = 1, .left_over_first_line = 8, .left_over_last_line = 8}};
    EXPECT_EQ(
        read_note_lines(two),
        (std::vector<std::string>{"a.csv: no complete test point (no rows; a test point has seven)",
                                  "b.csv: 1 row after the last complete test point was not used (line 8)"}));
}

}  // namespace
}  // namespace korax
