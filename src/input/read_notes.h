// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run read but did not use or had to fill in, as korax-cli says it on
// standard error and the window's test point table shows it: rows after the
// last complete test point, empty value fields, a file without any test point.
// At most one line per file and kind.

#include <string>
#include <vector>

#include "input/selection.h"

namespace korax {

// The lines in file order, each without the program's prefix and line end.
std::vector<std::string> read_note_lines(const Selection& selection);

}  // namespace korax
