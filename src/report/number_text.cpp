// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/number_text.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace korax {

std::string format_fixed(double value, int width, int precision) {
    // A NaN with its sign bit set would print as "-nan".
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    // Explicit alignment: fmt pads non-finite values on the right by default.
    return fmt::format("{:>{}.{}f}", value, width, precision);
}

}  // namespace korax
