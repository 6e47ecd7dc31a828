// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/export_number.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace korax {

namespace {

// "{}" is {fmt}'s shortest round-trip form; appended, not returned, since the
// test point CSV writes millions of numbers into one string.
void append_shortest(std::string& text, double v) { fmt::format_to(std::back_inserter(text), "{}", v); }

}  // namespace

std::string shortest_number(double v) {
    std::string text;
    append_shortest(text, v);
    return text;
}

std::string csv_number(double v) {
    std::string field;
    append_csv_number(field, v);
    return field;
}

void append_csv_number(std::string& csv, double v) {
    if (std::isfinite(v)) append_shortest(csv, v);
}

nlohmann::ordered_json json_number(double v) {
    return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json json_numbers(std::span<const double> values) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const double v : values) list.push_back(json_number(v));
    return list;
}

nlohmann::ordered_json json_band(std::string_view letter) {
    return letter.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(std::string(letter));
}

}  // namespace korax
