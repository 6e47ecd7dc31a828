// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis of one test point written straight from the formulas
// (analysis_formulas.h), one libm call per quantity and nothing remembered
// between calls. It is the yardstick both paths of the kernel are tested against
// bit for bit.

#include "model/analysis.h"

namespace korax {

TestPointResult analyze_test_point_reference(const TestPointBlock& block, const AnalysisSettings& settings);

}  // namespace korax
