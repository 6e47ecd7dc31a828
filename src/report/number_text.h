// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as the report and the labels show them: {v:W.Pf}, fixed-point with P
// decimals, right-aligned in at least W characters; the exact binary value is
// rounded with ties to even, and "-0.0" keeps its sign. NaN is shown as "nan".

#include <string>

namespace korax {

std::string format_fixed(double value, int width, int precision);

}  // namespace korax
