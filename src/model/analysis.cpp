// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/analysis.h"

#include <cmath>

#include "model/analysis_kernel.h"
#include "model/rounded_math.h"

namespace korax {

double transform_mti(double raw) {
    // Written so that NaN fails the first test and counts as 0.95.
    double c = raw < 0.95 ? raw : 0.95;
    if (!(c > 0.05)) c = 0.05;

    double t;
    if (c >= 0.4995 && c <= 0.5005) {
        t = 0.5;
    } else {
        const double p = rounded_exp10(3.0 * (c - 0.5));
        t = p / (p + 1.0);
    }
    const double s = std::sqrt(1.0 - t * t) / t / 1.278;
    return 0.00414062467 * s * s * s - 0.04009697581 * s * s + 1.14553203124 * s;
}

double calc_fmask(double level_db) {
    // Every bound belongs to the lower range; NaN passes none and gets 0.1.
    if (level_db <= 63.0) return rounded_exp10((0.5 * level_db - 65.0) / 10.0);
    if (level_db <= 67.0) return rounded_exp10((1.8 * level_db - 146.9) / 10.0);
    if (level_db <= 100.0) return rounded_exp10((0.5 * level_db - 59.8) / 10.0);
    return 0.1;
}

TestPointResult analyze_test_point(const TestPointBlock& block, const AnalysisSettings& settings) {
    return analyze_with_terms(block, settings_terms(settings));
}

void _analyze_block(const TestPointBlock& block, const AnalysisSettings& settings,
                    std::vector<TestPointResult>& results) {
    results.push_back(analyze_test_point(block, settings));
}

}  // namespace korax
