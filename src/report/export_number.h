// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the exports (the test point CSV, the JSON document, the level sweep and
// target answers) write a figure: in full precision, as the shortest text that
// reads back to the same double. A value that is not finite (NaN, or an
// infinity such as the Z of a band level of 1e6 dB) is "no value" in both: an
// empty CSV field and a JSON null; so is the qualification band of a NaN STIr,
// which has none.
//
// The two formats spell numbers differently, and each keeps its spelling: the
// CSV text is {fmt}'s ("100", "-0", "1000000000000000"), the JSON text the JSON
// library's ("100.0", "-0.0", "1e+15").
//
// The JSON half returns library values: include <nlohmann/json.hpp> beside this
// header to use them (only the writers that build JSON link the library).

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace korax {

// The shortest text that reads back to `v`, NaN and infinities included
// ("nan", "inf", "-inf"): for the places where no value cannot occur.
std::string shortest_number(double v);

// A CSV field: shortest_number, or empty for a value that is not finite.
std::string csv_number(double v);
void append_csv_number(std::string& csv, double v);

// A JSON value: the number, or null for a value that is not finite.
nlohmann::ordered_json json_number(double v);
nlohmann::ordered_json json_numbers(std::span<const double> values);

// The band letter of qualification_band(): as it is in CSV (empty for a NaN
// STIr), as a JSON string or null.
nlohmann::ordered_json json_band(std::string_view letter);

}  // namespace korax
