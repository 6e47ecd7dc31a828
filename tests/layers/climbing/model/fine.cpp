// SPDX-License-Identifier: GPL-3.0-or-later
// Read by the include check's test only: dots in names, not folders that climb.
#include "model/..levels.h"
#include "model/levels..h"
#include "model/levels.h"  // ../report/number_text.h in a comment
