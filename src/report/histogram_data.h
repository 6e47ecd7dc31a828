// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the histogram figure of one set shows, computed without any drawing:
// bin edges, bar heights in percent, bar colours, axis ranges and bar texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korax {

// Bar colours as 0xRRGGBB.
inline constexpr std::uint32_t STIR_RED = 0xFF0000;
inline constexpr std::uint32_t STIR_ORANGE = 0xFFA500;
inline constexpr std::uint32_t STIR_YELLOW = 0xFFFF00;
inline constexpr std::uint32_t STIR_DARK_GREEN = 0x006400;
inline constexpr std::uint32_t LEVEL_BLUE = 0x1F77B4;

// The titles of the two sets' figures (windows and images).
inline constexpr const char* HISTOGRAM_TITLE_ALL = "All STIr";
inline constexpr const char* HISTOGRAM_TITLE_BEST = "Best 90% STIr";

// What the figure of one set of test points draws: their STIr and their Z and A
// levels (dB), in the same order.
struct HistogramSet {
    std::vector<double> STIr, Z, A;

    friend bool operator==(const HistogramSet&, const HistogramSet&) = default;
};

inline constexpr const char* HISTOGRAM_Y_LABEL = "Percent [%]";
inline constexpr double HISTOGRAM_Y_TICK_TOP = 100.0;  // ticks 0, 10, ... 100
inline constexpr double HISTOGRAM_Y_TICK_STEP = 10.0;

struct Histogram {
    std::string title;  // plot title, e.g. "All STIr: Z-Level"
    // "STIr" or "dB SPL", with a note of the test points that no bar shows: the
    // levels left out, the values outside the bins.
    std::string x_label;
    // Bin k is [edges[k], edges[k + 1]); the last bin also holds edges.back().
    std::vector<double> edges;
    std::vector<double> heights;         // per bin: count x 100 / n, n = all values given
    std::vector<std::uint32_t> colours;  // per bin, 0xRRGGBB
    std::vector<std::string> labels;     // per bin: "33.3%", or "" for a bar of height 0
    double x_min = 0.0, x_max = 1.0;     // edges plus 5 % of their span on each side
    double y_max = 100.0;                // max(100, tallest bar + 10)
    // Values below the first edge and above the last (in a level plot the
    // infinite levels, edges or none): counted in n, in no bar.
    std::size_t below_axis = 0, above_axis = 0;
    // False when the edges are undefined (a level set without a finite level):
    // the plot then shows no bars.
    bool drawable = false;
};

struct HistogramFigureData {
    std::string title;  // "All STIr" or "Best 90% STIr"
    Histogram stir, z, a;
};

// The 13 STIr edges 0.3 ... 0.8999999999999999, built from 0.3 and 0.35 as doubles.
const std::vector<double>& stir_edges();

// Edges lo, lo + 3, ... below hi, with lo = trunc(min) - 3 and hi = trunc(max) + 6.
// Empty when there is no value, a value is not finite, or the values lie so far
// apart that the edges would not fit in memory.
std::vector<double> level_edges(const std::vector<double>& values);

// The x label says how many values lie below 0.3 or at or above 0.9, if any do.
Histogram stir_histogram(const std::vector<double>& values);
// The levels that are not NaN (a test point without a level) are binned, n
// counts only them, and the x label says how many were left out when any were.
// The finite levels set the edges; an infinite one counts in n, lies outside
// them, and the x label says so.
Histogram level_histogram(const std::vector<double>& values);

// The three plots of one window or image, with their titles and axis labels.
HistogramFigureData histogram_figure_data(const HistogramSet& set, const std::string& title);

// The figures of a report's two sets, all test points (HISTOGRAM_TITLE_ALL) and
// the best 90 % (HISTOGRAM_TITLE_BEST), in that order.
std::array<HistogramFigureData, 2> histogram_figures(const HistogramSet& all, const HistogramSet& best90);

}  // namespace korax
