#pragma once
// One data row of a measurement file and one test point (seven rows, band order).

#include <array>
#include <cstdint>

#include "model/bands.h"

namespace korax {

struct MeasurementRow {
    std::int64_t key = 0;  // as exported; plays no part in any result
    double mti_raw = 0.0;  // NaN when the field is empty
    double SPL = 0.0;      // dB SPL as measured; NaN when the field is empty
};

// Element k is band k; the band follows from the row's position alone.
using TestPointBlock = std::array<MeasurementRow, BAND_COUNT>;

}  // namespace korax
