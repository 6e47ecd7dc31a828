// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_details.h"

namespace korax {

// Scans the table in order for an exact, case-sensitive match; the index also fits
// ReportDetails::values, so "site" gives 1.
std::optional<std::size_t> report_detail_index(std::string_view key) {
    for (std::size_t i = 0; i < REPORT_DETAIL_FIELDS.size(); ++i)
        if (REPORT_DETAIL_FIELDS[i].key == key) return i;
    return std::nullopt;
}

}  // namespace korax
