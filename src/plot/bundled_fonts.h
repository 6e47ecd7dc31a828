// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the system has no DejaVu (Windows), the program brings it: the files
// fonts/DejaVu*.ttf beside the executable. The PDF report's text and, in
// korax-cli, the figures use them as they use the system's DejaVu on Linux.

namespace korax {

// Registers those files with the application's font database, once; true when
// at least one was registered. Needs the application object.
bool register_bundled_fonts();

}  // namespace korax
