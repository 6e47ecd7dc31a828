// SPDX-License-Identifier: GPL-3.0-or-later
// Read by the include check's test only: three includes that climb out of the folder.
#pragma once

#include <..\report\number_text.h>
#include "../report/number_text.h"
#include "model/../report/number_text.h"
#include "model/levels.h"
