// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/read_notes.h"

#include "text/message_text.h"

namespace korax {

namespace {

// Words the FileReadNotes of each file, as MeasurementText::finish fills them, for the user.
// read_note_lines walks the files in order and calls lines_text for line numbers: a single line
// where both ends are equal, else a range, which also spans blank lines between the rows.
std::string lines_text(std::uint64_t first, std::uint64_t last) {
    if (first == last) return "line " + std::to_string(first);
    return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

std::vector<std::string> read_note_lines(const Selection& selection) {
    std::vector<std::string> lines;
    // files and file_notes are matched by index, so files needs an entry for every note.
    for (std::size_t f = 0; f < selection.file_notes.size(); ++f) {
        const std::string file = message_text(selection.files[f]);
        const FileReadNotes& n = selection.file_notes[f];
        if (n.rows < BAND_COUNT) {
            lines.push_back(file + ": no complete test point (" +
                            (n.rows == 0 ? std::string("no rows")
                                         : std::to_string(n.rows) + (n.rows == 1 ? " row" : " rows")) +
                            "; a test point has seven)");
            // With 5 rows, finish also sets left_over_rows to 5 (5 % 7); going on would report the
            // same rows twice.
            continue;
        }
        if (n.left_over_rows == 1) {
            lines.push_back(file + ": 1 row after the last complete test point was not used (" +
                            lines_text(n.left_over_first_line, n.left_over_last_line) + ")");
        } else if (n.left_over_rows > 1) {
            lines.push_back(file + ": " + std::to_string(n.left_over_rows) +
                            " rows after the last complete test point were not used (" +
                            lines_text(n.left_over_first_line, n.left_over_last_line) + ")");
        }
        // finish has already taken out the empty fields of left-over rows, and sets the first line
        // and field only when some remain.
        if (n.empty_fields != 0) {
            const std::string where =
                "line " + std::to_string(n.first_empty_line) + " (" + std::string(n.first_empty_field) + ")";
            lines.push_back(file + ": " +
                            (n.empty_fields == 1
                                 ? "1 empty field, at " + where
                                 : std::to_string(n.empty_fields) + " empty fields, first at " + where) +
                            ", analysed as no value (NaN)");
        }
    }
    return lines;
}

}  // namespace korax
