// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/selection.h"

#include <new>
#include <utility>

#include "input/measurement_file.h"
#include "input/sha256.h"

namespace korax {

// Reads the listed files one after another and joins their test points into one run, then can
// trace empty fields back to positions in that run. Blocks, origins and notes are appended once
// per file in list order, so index f means the same file in file_notes and in origins. That shared
// index is what empty_field_origins relies on. Running out of memory while reading or joining a
// file becomes a MeasurementFileError with its path; other exceptions pass through.
Selection read_selection(const std::vector<std::string>& files, const ReadOptions& options) {
    Selection selection;
    selection.files = files;
    selection.file_notes.reserve(files.size());
    // The digest of all files is that of the one where there is one: its bytes are hashed once.
    Sha256 all_files;
    Sha256* const also_for_all = options.digest && files.size() > 1 ? &all_files : nullptr;
    for (const std::string& path : files) {
        try {
            if (options.sink != nullptr) options.sink->begin_file();
            FileTestPoints points = read_file_test_points(path, options, also_for_all);
            if (options.digest) selection.digest.files.push_back(std::move(points.digest));
            // A selection is mostly one file: take its blocks without a copy.
            if (selection.blocks.empty()) {
                selection.blocks = std::move(points.blocks);
            } else {
                selection.blocks.insert(selection.blocks.end(), points.blocks.begin(), points.blocks.end());
            }
            selection.origins.add_file(std::move(points.first_lines));
            selection.file_notes.push_back(points.notes);
        } catch (const std::bad_alloc&) {
            throw MeasurementFileError(path, 0, "too large to hold in memory");
        }
    }
    // With an empty list nothing was fed to all_files, so the result is the digest of zero bytes.
    if (options.digest)
        selection.digest.all_sha256 =
            files.size() == 1 ? selection.digest.files[0].sha256 : all_files.hex_digest();
    return selection;
}

std::vector<EmptyFieldOrigin> empty_field_origins(const Selection& selection) {
    std::vector<EmptyFieldOrigin> origins;
    for (std::size_t f = 0; f < selection.file_notes.size(); ++f) {
        // Rows count bands through one file: with seven bands, row 9 is that file's test point 1,
        // band 2, and first shifts it to its place in the run.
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
