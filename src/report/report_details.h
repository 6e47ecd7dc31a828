// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The details a commissioning report names besides the figures: who measured
// what, where and with what. korax-cli takes them as --meta KEY=VALUE, the
// window from its report dialog; the PDF report prints those given.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korax {

struct ReportDetailField {
    std::string_view key;    // as --meta takes it
    std::string_view label;  // as the report and the window's dialog show it
};

// In the order the report prints them.
inline constexpr auto REPORT_DETAIL_FIELDS = std::to_array<ReportDetailField>({
    {"project", "Project"},
    {"site", "Site"},
    {"client", "Client"},
    {"system", "System"},
    {"measured", "Measured"},
    {"operator", "Operator"},
    {"instrument", "Instrument"},
    {"comment", "Comment"},
});

// One value per field of REPORT_DETAIL_FIELDS, UTF-8; empty when not given.
struct ReportDetails {
    std::array<std::string, REPORT_DETAIL_FIELDS.size()> values{};

    friend bool operator==(const ReportDetails&, const ReportDetails&) = default;
};

// The position of `key` in REPORT_DETAIL_FIELDS; none for an unknown key.
std::optional<std::size_t> report_detail_index(std::string_view key);

}  // namespace korax
