// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/selection.h"

#include <new>
#include <utility>

#include "input/measurement_file.h"

namespace korax {

// Reads the files one after another and joins their test points into one run, keeping blocks,
// origins and file_notes in list order. Any exception ends the whole read, so no partial selection
// is returned. empty_field_origins later relies on that order to turn rows within a file into test
// points of the run.
Selection read_selection(const std::vector<std::string>& files, const ReadOptions& options) {
    Selection selection;
    selection.files = files;
    selection.file_notes.reserve(files.size());
    for (const std::string& path : files) {
        try {
            if (options.sink != nullptr) options.sink->begin_file();
            FileTestPoints points = read_file_test_points(path, options);
            // A selection is mostly one file: take its blocks without a copy.
            if (selection.blocks.empty()) {
                // Also reached by a later file when the earlier ones gave no blocks, so the move
                // overwrites nothing.
                selection.blocks = std::move(points.blocks);
            } else {
                selection.blocks.insert(selection.blocks.end(), points.blocks.begin(), points.blocks.end());
            }
            selection.origins.add_file(std::move(points.first_lines));
            // Added even for a file without test points, which keeps file_notes parallel to files.
            selection.file_notes.push_back(points.notes);
        } catch (const std::bad_alloc&) {
            throw MeasurementFileError(path, 0, "too large to hold in memory");
        }
    }
    return selection;
}

std::vector<EmptyFieldOrigin> empty_field_origins(const Selection& selection) {
    std::vector<EmptyFieldOrigin> origins;
    for (std::size_t f = 0; f < selection.file_notes.size(); ++f) {
        // Rows count within their file, so the file's first test point is added: with first = 10,
        // row 16 gives test point 10 + 16 / 7 = 12 and band 16 % 7 = 2.
        const std::size_t first = selection.origins.file_begin(f);
        for (const EmptyField& e : selection.file_notes[f].empty_field_list)
            origins.push_back({.test_point = first + e.row / BAND_COUNT,
                               .band = e.row % BAND_COUNT,
                               .line = e.line,
                               .field = e.field});
    }
    return origins;
}

}  // namespace korax
