// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile: the model layer sees no header of the report layer.
#include "report/number_text.h"

int main() { return 0; }
