// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/level_change_options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cli/cli_options.h"
#include "syntax/decimal_number.h"
#include "text/message_text.h"

namespace korax {
namespace {

// Offsets beyond this many dB leave every level meaningless long before the
// intensities leave the range of doubles; the bound also keeps the grid's
// whole numbers far from overflow.
constexpr double MAX_SWEEP_DB = 1000.0;
// With offsets bounded by 1000 dB, six decimals keep a value within 10^9 units, so the differences
// and products of the sweep fit easily in 64 bits.
constexpr int MAX_SWEEP_DECIMALS = 6;

// The option name is passed in because both --sweep and --change come through here, and the
// message has to name the one the user typed.
LevelChangeKind parse_change(const std::string& text, const std::string& option) {
    if (const std::optional<LevelChangeKind> kind = level_change_kind(text)) return *kind;
    throw UsageError(option + " must be signal or noise, not \"" + message_text(text) + "\"");
}

// Empty fields are kept: "1::2" gives three fields with an empty one in the middle, and text
// without a colon gives one. The callers can therefore check the shape by the number of fields
// alone.
std::vector<std::string> split_colons(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t colon = text.find(':', begin);
        // For the last field colon is npos, and npos - begin still exceeds what is left, so substr
        // takes the rest. After a trailing colon begin equals the size, which gives an empty
        // field.
        fields.push_back(text.substr(begin, colon - begin));
        if (colon == std::string::npos) return fields;
        begin = colon + 1;
    }
}

// A value of the range in whole units of 10^-decimals, with the fewest
// decimals that give back exactly the double that was read.
struct GridValue {
    std::int64_t units = 0;
    int decimals = 0;
};

// Tries 0, 1, 2 ... decimals until the rounded whole number divides back to the value read. For
// 0.25, scale 1 gives 0 and scale 10 gives 3 (0.3), neither equal; scale 100 gives 25, so the
// result is {25, 2}.
GridValue grid_value(const std::string& field, const std::string& range) {
    const DecimalParse parsed = parse_decimal(field);
    if (parsed.status != DecimalStatus::ok && parsed.status != DecimalStatus::out_of_range)
        throw UsageError("--sweep: \"" + message_text(field) + "\" is not a number (in FROM:TO:STEP \"" +
                         message_text(range) + "\")");
    // Out of the range of doubles is far beyond the offsets' own.
    if (parsed.status == DecimalStatus::out_of_range || std::fabs(parsed.value) > MAX_SWEEP_DB)
        throw UsageError("--sweep: " + message_text(field) + " dB is beyond the " +
                         std::to_string(int(MAX_SWEEP_DB)) + " dB an offset may have");
    const double value = parsed.value;
    double scale = 1.0;
    for (int decimals = 0; decimals <= MAX_SWEEP_DECIMALS; ++decimals, scale *= 10.0) {
        const auto units = static_cast<std::int64_t>(std::llround(value * scale));
        // The exact comparison is meant: units and scale are both whole numbers that a double
        // holds exactly, so their quotient is the double nearest to that decimal. A tolerance
        // would accept values with more decimals than the grid can hold.
        if (static_cast<double>(units) / scale == value) return {units, decimals};
    }
    // Reached by a value such as 0.0000001, which rounds to 0 units at every scale tried.
    throw UsageError("--sweep: " + message_text(field) + " has more than " +
                     std::to_string(MAX_SWEEP_DECIMALS) + " decimals");
}

std::int64_t power_of_ten(int exponent) {
    std::int64_t p = 1;
    while (exponent-- > 0) p *= 10;
    return p;
}

// Both bounds are allowed values. They are printed as int in the message, so they must be whole
// numbers.
double parse_fraction(const std::string& field, const std::string& what, double low, double high,
                      const std::string& target) {
    const std::optional<double> value = decimal_value(field);
    if (!value || *value < low || *value > high)
        throw UsageError("--target: " + what + " \"" + message_text(field) + "\" is not a number from " +
                         std::to_string(int(low)) + " to " + std::to_string(int(high)) +
                         " (in STIR:PERCENT \"" + message_text(target) + "\")");
    // -0 is the target 0, and is printed so: "STIr >= 0.00", not "-0.00".
    return *value == 0.0 ? 0.0 : *value;
}

}  // namespace

SweepRequest parse_sweep_request(const std::string& change, const std::string& range) {
    SweepRequest request;
    request.change = parse_change(change, "--sweep");
    const std::vector<std::string> fields = split_colons(range);
    if (fields.size() != 3)
        throw UsageError("--sweep needs a range FROM:TO:STEP in dB, not \"" + message_text(range) + "\"");
    GridValue from = grid_value(fields[0], range), to = grid_value(fields[1], range),
              step = grid_value(fields[2], range);
    // All three values go onto the finest grid among them, so that the rest is whole-number
    // arithmetic. For 0:1:0.25 the decimals are 0, 0 and 2, and the units become 0, 100 and 25.
    // Trailing zeros do not count: 0.50 has one decimal.
    const int decimals = std::max({from.decimals, to.decimals, step.decimals});
    for (GridValue* v : {&from, &to, &step}) v->units *= power_of_ten(decimals - v->decimals);
    // Must come before the division below, which a STEP of 0 would make a division by zero.
    if (step.units <= 0)
        throw UsageError("--sweep: STEP must be above 0 dB (in \"" + message_text(range) + "\")");
    if (from.units > to.units)
        throw UsageError("--sweep: FROM must not be above TO (in \"" + message_text(range) + "\")");
    // FROM is always an offset, TO only when a whole number of steps reaches it: 0:1:0.25 gives
    // 100 / 25 + 1 = 5 offsets, while 0:1:0.3 gives 10 / 3 + 1 = 4 and ends at 0.9. FROM equal to
    // TO gives one.
    const std::int64_t count = (to.units - from.units) / step.units + 1;
    // Checked before the loop, so that a tiny STEP over a wide range is refused without filling
    // the vector.
    if (count > static_cast<std::int64_t>(MAX_SWEEP_OFFSETS))
        throw UsageError("--sweep: \"" + message_text(range) + "\" gives " + std::to_string(count) +
                         " offsets; at most " + std::to_string(MAX_SWEEP_OFFSETS));
    // Each offset is the double nearest to its decimal value, never a sum of
    // steps that drifts off the grid.
    const auto scale = static_cast<double>(power_of_ten(decimals));
    for (std::int64_t i = 0; i < count; ++i)
        request.offsets_db.push_back(static_cast<double>(from.units + i * step.units) / scale);
    request.decimals = std::max(1, decimals);
    return request;
}

// A missing --change is reported before the target's own text is looked at. For "0.50:90" the
// target becomes stir 0.5 and percent 90.
TargetRequest parse_target_request(const std::string& target, const std::optional<std::string>& change) {
    if (!change) throw UsageError("--target needs --change signal or --change noise");
    TargetRequest request;
    request.change = parse_change(*change, "--change");
    const std::vector<std::string> fields = split_colons(target);
    if (fields.size() != 2)
        throw UsageError("--target needs STIR:PERCENT, such as 0.50:90, not \"" + message_text(target) +
                         "\"");
    request.target.stir = parse_fraction(fields[0], "STIR", 0.0, 1.0, target);
    request.target.percent = parse_fraction(fields[1], "PERCENT", 0.0, 100.0, target);
    return request;
}

void check_level_change_options(const std::optional<SweepRequest>& sweep,
                                const std::optional<TargetRequest>& target, const RunSettings& settings) {
    // After this at most one request is set, so at most one of the two checks below can apply;
    // with neither set, nothing is thrown.
    if (sweep && target) throw UsageError("--sweep and --target exclude each other");
    if (sweep && !level_change_applies(sweep->change, settings))
        throw UsageError("--sweep noise changes nothing with --no-noise: excluded noise stays at -20 dB");
    if (target && !level_change_applies(target->change, settings))
        throw UsageError("--change noise changes nothing with --no-noise: excluded noise stays at -20 dB");
}

}  // namespace korax
