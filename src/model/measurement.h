// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One data row of a measurement file and one test point (seven rows, band order).

#include <cstdint>

#include "model/bands.h"

namespace korax {

struct MeasurementRow {
    std::int64_t key = 0;  // as exported; plays no part in any result
    double mti_raw = 0.0;  // NaN when the field is empty
    double SPL = 0.0;      // dB SPL as measured; NaN when the field is empty
};

// The seven rows of one test point as per-band arrays: index k is band k, the band
// of a row following from its position in its group of seven alone. The keys are
// checked when the file is read and not kept, as nothing reads them.
struct TestPointBlock {
    BandValues mti_raw{};
    BandValues SPL{};
};

}  // namespace korax
