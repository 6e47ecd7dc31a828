// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/level_sweep_table.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "report/export_number.h"
#include "report/number_text.h"
#include "report/qualification_band.h"
#include "report/summary_stats.h"

namespace korax {
namespace {

// Reduces the STIr values of each level offset to a row of figures for two sets, all test points
// and the best 90 %, and renders the rows as an aligned text table, CSV or JSON. The sweep_row
// overloads build the rows, and the three sweep_table functions only read them. All three write
// the offset first, then the four figures of the whole set, then the same four of the best 90 %,
// so headings, keys and cells must change together. The answer of a target scan takes a separate
// path through target_line and target_json. No state is kept between calls.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The share at or above 0.50, the last of the report's thresholds.
constexpr std::size_t SHARE_050 = 2;
// Ties the index to its threshold: reordering THRESHOLDS stops the build here instead of putting
// another share under the 0.50 headings.
static_assert(THRESHOLDS[SHARE_050] == 0.5);

// The band is taken from the unrounded mean, so it can differ from what the printed mean suggests:
// 0.5996 shows as 0.600 but lies below the 0.60 limit of D and gets E.
SweepSetFigures figures(const SetStats& s) {
    return {.test_points = s.n,
            .mean = s.st_mean,
            .min = s.st_min,
            .share_050 = s.share[SHARE_050],
            .band = qualification_band(s.st_mean)};
}

}  // namespace

// The bands are views of string literals, so a row stays valid after `stir` and the statistics are
// gone.
SweepRow sweep_row(double offset_db, std::span<const double> stir) {
    const SummaryStats stats = stir_summary_stats(stir);
    return {.offset_db = offset_db, .all = figures(stats.all), .best90 = figures(stats.best90)};
}

// Gathers the STIr values into one contiguous array; a vector of doubles converts to the span, so
// the call below picks the other overload.
SweepRow sweep_row(double offset_db, const std::vector<TestPointResult>& results) {
    std::vector<double> stir(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) stir[i] = results[i].STIr;
    return sweep_row(offset_db, stir);
}

namespace {

// A column of the text table: its heading, and whether values hug its left edge.
struct TextColumn {
    std::string_view heading;
    bool left = false;
};

// Used once for each set; the order must match the cells that set_cells returns.
constexpr TextColumn SET_COLUMNS[] = {{"mean"}, {"min"}, {">= 0.50 %"}, {"band", true}};

// Width 0 leaves the cells unpadded, since column widths are known only once all rows are
// formatted. A NaN mean has no band and shows as "nan" with "-".
std::vector<std::string> set_cells(const SweepSetFigures& s) {
    return {format_fixed(s.mean, 0, 3), format_fixed(s.min, 0, 3), format_fixed(s.share_050, 0, 1),
            s.band.empty() ? std::string("-") : std::string(s.band)};
}

std::string pad(const std::string& cell, std::size_t width, bool left) {
    // Also keeps the unsigned subtraction below from wrapping round.
    if (cell.size() >= width) return cell;
    const std::string fill(width - cell.size(), ' ');
    return left ? cell + fill : fill + cell;
}

}  // namespace

std::string sweep_table_text(std::string_view change, const std::vector<SweepRow>& rows,
                             int offset_decimals) {
    // Cells first, so that every column is as wide as its widest cell.
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> heading = {"offset dB"};
    std::vector<bool> left = {false};
    // Two rounds of four columns after the offset make nine; `left` and `width` are indexed by the
    // same column numbers as the cells.
    for (int set = 0; set < 2; ++set)
        for (const TextColumn& c : SET_COLUMNS) {
            heading.emplace_back(c.heading);
            left.push_back(c.left);
        }
    // Copied rather than moved, because heading.size() still sets the number of widths below.
    table.push_back(heading);
    for (const SweepRow& row : rows) {
        std::vector<std::string> cells = {format_fixed(row.offset_db, 0, std::max(1, offset_decimals))};
        for (const SweepSetFigures* s : {&row.all, &row.best90}) {
            std::vector<std::string> set = set_cells(*s);
            cells.insert(cells.end(), set.begin(), set.end());
        }
        table.push_back(std::move(cells));
    }
    std::vector<std::size_t> width(heading.size(), 0);
    for (const auto& cells : table)
        for (std::size_t c = 0; c < cells.size(); ++c) width[c] = std::max(width[c], cells[c].size());

    constexpr std::string_view GAP = "  ";
    const std::size_t set_columns = std::size(SET_COLUMNS);
    // Where each set's first column begins, for the line that names the sets.
    std::size_t best_begin = width[0] + GAP.size();
    // Columns 1 to 4 are the first set. With widths 9, 5, 5, 9 and 4 the second set begins at 11 +
    // 7 + 7 + 11 + 6 = 42.
    for (std::size_t c = 1; c <= set_columns; ++c) best_begin += width[c] + GAP.size();
    std::string sets(width[0] + GAP.size(), ' ');
    sets += "all test points";
    // The maximum keeps at least one blank between the two names and stops resize from cutting the
    // first one short.
    sets.resize(std::max(sets.size() + 1, best_begin), ' ');
    sets += "best 90 %";

    // The first row speaks for the whole table, which relies on every offset having been analysed
    // over the same test points.
    const std::size_t n_all = rows.empty() ? 0 : rows.front().all.test_points;
    const std::size_t n_best = rows.empty() ? 0 : rows.front().best90.test_points;
    std::string text = fmt::format(
        "What would it take? {} level + offset dB in every band (testpoints: {}, best 90 %: {})\n",
        change == "signal" ? "Signal" : "Noise", n_all, n_best);
    text += sets + '\n';
    for (const auto& cells : table) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += GAP;
            // The last column hugs the left, so a band "E" under "band" ends in three blanks,
            // which the loop below strips.
            line += pad(cells[c], width[c], left[c]);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + '\n';
    }
    return text;
}

std::string sweep_table_csv(const std::vector<SweepRow>& rows) {
    std::string text;
    for (std::size_t c = 0; c < SWEEP_COLUMNS.size(); ++c) {
        if (c > 0) text += ',';
        text += SWEEP_COLUMNS[c];
    }
    text += '\n';
    for (const SweepRow& row : rows) {
        text += csv_number(row.offset_db);
        // A set without a band leaves its field empty, so the row still has nine fields.
        for (const SweepSetFigures* s : {&row.all, &row.best90})
            text += fmt::format(",{},{},{},{}", csv_number(s->mean), csv_number(s->min),
                                csv_number(s->share_050), s->band);
        text += '\n';
    }
    return text;
}

std::string sweep_table_json(std::string_view change, const std::vector<SweepRow>& rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SweepRow& row : rows) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry[SWEEP_COLUMNS[0]] = json_number(row.offset_db);
        // Column 0 is the offset; the counter runs on across both sets, taking 1 to 4 and then 5
        // to 8.
        std::size_t c = 1;
        for (const SweepSetFigures* s : {&row.all, &row.best90}) {
            entry[SWEEP_COLUMNS[c++]] = json_number(s->mean);
            entry[SWEEP_COLUMNS[c++]] = json_number(s->min);
            entry[SWEEP_COLUMNS[c++]] = json_number(s->share_050);
            entry[SWEEP_COLUMNS[c++]] = json_band(s->band);
        }
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["change"] = std::string(change);
    doc["testpoints"] = rows.empty() ? 0 : rows.front().all.test_points;
    doc["best90_testpoints"] = rows.empty() ? 0 : rows.front().best90.test_points;
    doc["sweep"] = std::move(list);
    return doc.dump(2) + '\n';
}

namespace {

// A number as the user wrote it, in its shortest exact form, with at least
// `min_decimals` decimals: 0.5 -> "0.50", 0.505 -> "0.505", 90 -> "90".
std::string given_number(double v, int min_decimals) {
    std::string text = shortest_number(v);
    // Zeros appended to an exponent form would change the exponent, so it is returned as it is.
    if (text.find_first_of("eE") != std::string::npos) return text;
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        if (min_decimals == 0) return text;
        // With two decimals wanted, "1" becomes "1." here, has no decimals yet, and ends as
        // "1.00".
        text += '.';
        point = text.size() - 1;
    }
    const std::size_t decimals = text.size() - point - 1;
    if (decimals < static_cast<std::size_t>(min_decimals)) text.append(min_decimals - decimals, '0');
    return text;
}

std::string test_points(std::size_t n) { return fmt::format("{} test point{}", n, n == 1 ? "" : "s"); }

std::string signed_offset(double offset_db) {
    // The comparison also catches negative zero, which the signed format would print as "-0.0".
    return offset_db == 0.0 ? std::string("0.0") : fmt::format("{:+.1f}", offset_db);
}

}  // namespace

std::string target_line(const TargetAnswer& a) {
    const std::string stir = given_number(a.stir, 2);
    if (a.test_points == 0)
        return fmt::format("{}: no test point, so STIr >= {} cannot be reached", a.change, stir);
    const std::string now = format_fixed(a.now_percent, 0, 1);
    // Tests whether an offset was found, not its value: an offset of 0.0 means the target is
    // already met and goes to the last line.
    if (!a.offset_db)
        return fmt::format("{}: no {} of up to {} dB brings {} % of {} to STIr >= {} (now {} %)", a.change,
                           a.change == "signal" ? "increase" : "decrease", given_number(a.max_change_db, 0),
                           given_number(a.percent, 0), test_points(a.test_points), stir, now);
    return fmt::format("{} {} dB: {} % of {} reach{} STIr >= {} (now {} %)", a.change,
                       signed_offset(*a.offset_db), format_fixed(a.percent_at_offset, 0, 1),
                       test_points(a.test_points), a.test_points == 1 ? "es" : "", stir, now);
}

std::string target_json(const TargetAnswer& a) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["change"] = std::string(a.change);
    doc["target_stir"] = json_number(a.stir);
    doc["target_percent"] = json_number(a.percent);
    doc["max_change_db"] = json_number(a.max_change_db);
    doc["testpoints"] = a.test_points;
    // NaN is written as null, so a share of no test points is not mistaken for a real 0 %.
    doc["now_percent"] = json_number(a.test_points == 0 ? NaN : a.now_percent);
    doc["reached"] = a.offset_db.has_value();
    doc["offset_db"] = json_number(a.offset_db.value_or(NaN));
    // Without an offset the field holds no result, so null is written in its place and the key
    // stays present.
    doc["percent_at_offset"] = json_number(a.offset_db ? a.percent_at_offset : NaN);
    return doc.dump(2) + '\n';
}

}  // namespace korax
