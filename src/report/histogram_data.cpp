// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/histogram_data.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "report/number_text.h"

namespace korax {
namespace {

constexpr double STIR_FIRST_EDGE = 0.3;
constexpr double STIR_LAST_EDGE = 0.9;
constexpr double STIR_BIN_WIDTH = 0.05;
constexpr double LEVEL_BIN_WIDTH = 3.0;  // dB
constexpr double LEVEL_BELOW_MIN = 3.0;  // dB under trunc(smallest value)
constexpr double LEVEL_ABOVE_MAX = 6.0;  // dB over trunc(largest value)
// Far beyond any level a measurement can give; guards against values such as 1e300.
constexpr double MAX_LEVEL_BINS = 100000.0;
constexpr double INFINITE_LEVEL = std::numeric_limits<double>::infinity();
constexpr double X_MARGIN = 0.05;    // of the span of the edges, on each side
constexpr double Y_HEADROOM = 10.0;  // percentage points above the tallest bar

// The bin of v, or -1 if v lies outside the edges (a NaN lies outside too).
std::ptrdiff_t bin_of(const std::vector<double>& edges, double v) {
    if (edges.size() < 2 || !(v >= edges.front() && v <= edges.back())) return -1;
    const auto last_bin = static_cast<std::ptrdiff_t>(edges.size()) - 2;
    const auto above = std::upper_bound(edges.begin(), edges.end(), v) - edges.begin();
    return std::min(above - 1, last_bin);
}

// Left-edge rule; (0.35, 0.36) is not covered and falls through to dark green.
std::uint32_t stir_colour(double left_edge) {
    if (left_edge <= 0.35) return STIR_RED;
    if (left_edge >= 0.36 && left_edge < 0.4) return STIR_ORANGE;
    if (left_edge >= 0.4 && left_edge < 0.45) return STIR_YELLOW;
    return STIR_DARK_GREEN;
}

// Adds "2 test points <what>" to a note, or "<joiner>2 <what>" after an earlier
// count; nothing for a count of 0.
void add_count(std::string& note, std::size_t count, std::string_view joiner, std::string_view what) {
    if (count == 0) return;
    if (note.empty()) {
        note = std::to_string(count) + (count == 1 ? " test point " : " test points ");
    } else {
        note += std::string(joiner) + std::to_string(count) + " ";
    }
    note += what;
}

// "dB SPL (note)", or the label alone without a note.
std::string with_note(std::string_view label, const std::string& note) {
    return note.empty() ? std::string(label) : std::string(label) + " (" + note + ")";
}

Histogram make_histogram(const std::vector<double>& values, std::vector<double> edges) {
    Histogram h;
    if (edges.size() < 2) return h;
    const std::size_t bins = edges.size() - 1;
    std::vector<std::size_t> counts(bins, 0);
    for (double v : values) {
        const std::ptrdiff_t k = bin_of(edges, v);
        if (k >= 0) ++counts[static_cast<std::size_t>(k)];
    }
    const auto n = static_cast<double>(values.size());
    double tallest = 0.0;
    for (std::size_t k = 0; k < bins; ++k) {
        const double height = counts[k] == 0 ? 0.0 : static_cast<double>(counts[k]) * 100.0 / n;
        h.heights.push_back(height);
        h.labels.push_back(height > 0.0 ? format_fixed(height, 0, 1) + "%" : std::string());
        tallest = std::max(tallest, height);
    }
    const double span = edges.back() - edges.front();
    h.x_min = edges.front() - X_MARGIN * span;
    h.x_max = edges.back() + X_MARGIN * span;
    h.y_max = std::max(HISTOGRAM_Y_TICK_TOP, tallest + Y_HEADROOM);
    h.edges = std::move(edges);
    h.drawable = true;
    return h;
}

}  // namespace

const std::vector<double>& stir_edges() {
    static const std::vector<double> edges = [] {
        // Built like a range with a step: the count from the rounded quotient
        // (12.000000000000002 -> 13), the step as the difference of the first two
        // edges (0.04999999999999999). So the edges are the doubles 0.39999999999999997,
        // 0.44999999999999996, ... and the last one lies just below 0.9.
        const auto count =
            static_cast<std::size_t>(std::ceil((STIR_LAST_EDGE - STIR_FIRST_EDGE) / STIR_BIN_WIDTH));
        std::vector<double> e(count);
        e[0] = STIR_FIRST_EDGE;
        e[1] = STIR_FIRST_EDGE + STIR_BIN_WIDTH;
        const double step = e[1] - e[0];
        for (std::size_t k = 2; k < count; ++k) e[k] = e[0] + static_cast<double>(k) * step;
        return e;
    }();
    return edges;
}

std::vector<double> level_edges(const std::vector<double>& values) {
    if (values.empty()) return {};
    for (double v : values) {
        if (!std::isfinite(v)) return {};
    }
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    const double lo = std::trunc(*smallest) - LEVEL_BELOW_MIN;
    const double hi = std::trunc(*largest) + LEVEL_ABOVE_MAX;
    // lo and hi are whole numbers, so lo + 3j < hi exactly for j < ceil((hi - lo) / 3).
    const double count = std::ceil((hi - lo) / LEVEL_BIN_WIDTH);
    if (!(count <= MAX_LEVEL_BINS + 1.0)) return {};
    std::vector<double> edges;
    for (std::size_t j = 0; j < static_cast<std::size_t>(count); ++j) {
        edges.push_back(lo + static_cast<double>(j) * LEVEL_BIN_WIDTH);
    }
    return edges;
}

Histogram stir_histogram(const std::vector<double>& values) {
    Histogram h = make_histogram(values, stir_edges());
    for (std::size_t k = 0; k + 1 < h.edges.size(); ++k) h.colours.push_back(stir_colour(h.edges[k]));
    const double first = h.edges.front(), last = h.edges.back();
    h.below_axis = static_cast<std::size_t>(
        std::count_if(values.begin(), values.end(), [&](double v) { return v < first; }));
    h.above_axis = static_cast<std::size_t>(
        std::count_if(values.begin(), values.end(), [&](double v) { return v > last; }));
    // The last edge is the double just below 0.9, so whatever lies above it is at least 0.9.
    std::string note;
    add_count(note, h.below_axis, " and ", "below " + format_fixed(STIR_FIRST_EDGE, 0, 2));
    add_count(note, h.above_axis, " and ", "at or above " + format_fixed(STIR_LAST_EDGE, 0, 2));
    if (!note.empty()) note += " not shown";
    h.x_label = with_note("STIr", note);
    return h;
}

Histogram level_histogram(const std::vector<double>& values) {
    // A test point with an empty level field has the level NaN: it is left out
    // of the bins and of n, so that the others still show.
    std::vector<double> levels;
    levels.reserve(values.size());
    std::copy_if(values.begin(), values.end(), std::back_inserter(levels),
                 [](double v) { return !std::isnan(v); });
    const std::size_t left_out = values.size() - levels.size();
    // An infinite level (from an SPL far beyond any sound) is a level, but no bin
    // can hold it: the finite ones set the edges, and it lies outside them.
    std::vector<double> finite;
    std::copy_if(levels.begin(), levels.end(), std::back_inserter(finite),
                 [](double v) { return std::isfinite(v); });
    Histogram h = make_histogram(levels, level_edges(finite));
    h.colours.assign(h.heights.size(), LEVEL_BLUE);
    h.below_axis = static_cast<std::size_t>(std::count(levels.begin(), levels.end(), -INFINITE_LEVEL));
    h.above_axis = static_cast<std::size_t>(std::count(levels.begin(), levels.end(), INFINITE_LEVEL));
    // One count for both signs keeps the label within the figure's width.
    const char* infinity = h.below_axis == 0 ? "inf" : h.above_axis == 0 ? "-inf" : "\u00b1inf";
    std::string note;
    add_count(note, left_out, ", ", "without a level left out");
    add_count(note, h.below_axis + h.above_axis, ", ", std::string("at ") + infinity + " dB not shown");
    h.x_label = with_note("dB SPL", note);
    return h;
}

HistogramFigureData histogram_figure_data(const HistogramSet& set, const std::string& title) {
    HistogramFigureData figure{title, stir_histogram(set.STIr), level_histogram(set.Z),
                               level_histogram(set.A)};
    figure.stir.title = title + ": STIr";
    figure.z.title = title + ": Z-Level";
    figure.a.title = title + ": A-Level";
    return figure;
}

std::array<HistogramFigureData, 2> histogram_figures(const HistogramSet& all, const HistogramSet& best90) {
    return {histogram_figure_data(all, HISTOGRAM_TITLE_ALL),
            histogram_figure_data(best90, HISTOGRAM_TITLE_BEST)};
}

}  // namespace korax
