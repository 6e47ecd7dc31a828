// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A finished run as every output takes it: the window's report, exports and
// test-point window, korax-cli's writers and the PDF report.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "model/analysis.h"
#include "model/input_digest.h"
#include "model/test_point_origin.h"

namespace korax {

// A finished analysis: the files as given, one result per test point in run
// order, and where each one came from.
struct AnalyzedRun {
    std::vector<std::string> files;
    std::vector<TestPointResult> results;
    TestPointOrigins origins;
    // What the reader had to fill in or leave out, one line per file and kind,
    // as korax-cli says it on standard error; filled by the window's runs.
    std::vector<std::string> read_notes;
    std::vector<EmptyFieldOrigin> empty_fields = {};  // in run order; filled by the window's runs
    // Of the bytes read, for the PDF report; filled by the runs that read for it (ReadOptions::digest).
    InputDigest inputs = {};
};

// The value fields that test point `test_point` (run order) left empty. A test
// point is marked as incomplete exactly when this is not empty: a result that
// is no number for another reason (the CIS of an STIr of 0) is no gap in the input.
std::span<const EmptyFieldOrigin> empty_fields_of(const AnalyzedRun& run, std::size_t test_point);

}  // namespace korax
