// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole selection of measurement files read into the test points of one run.

#include <string>
#include <vector>

#include "input/measurement_file.h"
#include "model/measurement.h"
#include "model/test_point_origin.h"

namespace korax {

struct Selection {
    std::vector<std::string> files;         // as given, in list order
    std::vector<TestPointBlock> blocks;     // run order: files in list order, each in file order
    TestPointOrigins origins;               // parallel to blocks
    std::vector<FileReadNotes> file_notes;  // parallel to files
    InputDigest digest;                     // with ReadOptions::digest; else empty
};

// Every empty value field of the selection's test points, in run order.
std::vector<EmptyFieldOrigin> empty_field_origins(const Selection& selection);

// Reads every file before it returns, each grouped on its own; the first file
// that cannot be read throws MeasurementFileError, a cancel ReadCancelled.
Selection read_selection(const std::vector<std::string>& files, const ReadOptions& options = {});

}  // namespace korax
