// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the system has no DejaVu (Windows), the program brings it: the files
// fonts/DejaVu*.ttf beside the executable. The PDF report's text and the
// figures, in the windows as in korax-cli's files, use them as they use the
// system's DejaVu on Linux.

#include <QFont>

namespace korax {

// Registers those files with the application's font database, once; true when
// at least one was registered. Needs the application object.
bool register_bundled_fonts();

// DejaVu Sans, or DejaVu Sans Mono: the typeface of what the program draws,
// whatever the user interface's (Tahoma, Segoe UI) is. Registers the bundled
// files first.
QFont bundled_font(bool mono = false);

}  // namespace korax
