// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "report/histogram_data.h"

namespace korax {
namespace {

// Pins down what the histogram code computes from lists of STIr and level values: bin edges, bar
// heights in percent, labels, colours, titles and axis limits. STIr values go into twelve fixed
// bins, while the bins of a level plot are laid out from the values themselves. Edges and heights
// are compared with exact equality, because the last bit of an edge decides which bin a value on
// it belongs to. The figure functions are then checked for keeping the three lists, and the two
// sets of a report, apart.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Index of the only bin of height > 0, or -1 if there is none or several.
int only_bar(const Histogram& h) {
    int found = -1;
    for (std::size_t k = 0; k < h.heights.size(); ++k) {
        if (h.heights[k] > 0.0) {
            // A second bar ends the search with -1, so a test that expects a certain bin also
            // fails when one value is counted in two bins.
            if (found >= 0) return -1;
            found = static_cast<int>(k);
        }
    }
    return found;
}

// Thirteen edges bound twelve bins. Edge 2 is the double next below 0.4, and the last edge is
// below 0.9, which is why a value of exactly 0.9 ends up in no bin.
TEST(HistogramData, StirEdgesAreTheDoublesOfTheRangeNotTheDecimals) {
    const std::vector<double> expected = {
        0.3,
        0.35,
        0.39999999999999997,
        0.44999999999999996,
        0.49999999999999994,
        0.5499999999999999,
        0.5999999999999999,
        0.6499999999999999,
        0.7,
        0.7499999999999999,
        0.7999999999999998,
        0.8499999999999999,
        0.8999999999999999,
    };
    const std::vector<double>& edges = stir_edges();
    // Stops the test on a wrong count, since the loop indexes expected with the size of edges.
    ASSERT_EQ(edges.size(), expected.size());
    for (std::size_t k = 0; k < edges.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(edges[k], expected[k]);  // exact: 0.39999999999999997 != 0.4
    }
    EXPECT_LT(edges[2], 0.4);
    EXPECT_LT(edges.back(), 0.9);
}

// Bars 2, 3 and 4 start at the doubles just below 0.40, 0.45 and 0.50, yet already carry orange,
// yellow and green. Comparing the left edge directly with those decimals would shift each colour
// change one bar to the right. Empty bars have a colour too: the single value fills one bar, but
// twelve colours are expected.
TEST(HistogramData, StirBarColoursFollowTheLeftEdge) {
    const Histogram h = stir_histogram({0.5});
    const std::vector<std::uint32_t> expected = {
        0xFF0000, 0xFF0000, 0xFFA500, 0xFFFF00, 0x006400, 0x006400,
        0x006400, 0x006400, 0x006400, 0x006400, 0x006400, 0x006400,
    };
    EXPECT_EQ(h.colours, expected);
    // Levels 70 and 80 give the edges 67, 70, ... 85, hence six bars, all in one colour.
    EXPECT_EQ(level_histogram({70.0, 80.0}).colours, std::vector<std::uint32_t>(6, 0x1F77B4));
}

// Three test points through all three plots. STIr 0.420017, 0.479995 and 0.627513 fall in bins 2,
// 3 and 6. For Z, 72.995138 and 74.634599 share the bin 72 to 75 and 76.592156 is in the next; for
// A, two values lie in 68 to 71 and one in 71 to 74.
TEST(HistogramData, WorkedExample) {
    const HistogramFigureData fig = histogram_figure_data({.STIr = {0.479995, 0.420017, 0.627513},
                                                           .Z = {74.634599, 72.995138, 76.592156},
                                                           .A = {70.278398, 68.769202, 72.350507}},
                                                          "All STIr");
    EXPECT_EQ(fig.title, "All STIr");
    EXPECT_EQ(fig.stir.title, "All STIr: STIr");
    EXPECT_EQ(fig.z.title, "All STIr: Z-Level");
    EXPECT_EQ(fig.a.title, "All STIr: A-Level");
    EXPECT_EQ(fig.stir.x_label, "STIr");
    EXPECT_EQ(fig.z.x_label, "dB SPL");
    EXPECT_EQ(fig.a.x_label, "dB SPL");

    // Doubling a double is exact, so 2 * third equals 200.0 / 3 to the last bit and the heights
    // below can be compared with EXPECT_EQ.
    const double third = 100.0 / 3.0;
    std::vector<double> stir_heights(12, 0.0);
    stir_heights[2] = stir_heights[3] = stir_heights[6] = third;
    std::vector<std::string> stir_labels(12);
    stir_labels[2] = stir_labels[3] = stir_labels[6] = "33.3%";
    EXPECT_EQ(fig.stir.heights, stir_heights);
    EXPECT_EQ(fig.stir.labels, stir_labels);
    EXPECT_EQ(fig.stir.colours[2], STIR_ORANGE);
    EXPECT_EQ(fig.stir.colours[3], STIR_YELLOW);
    EXPECT_EQ(fig.stir.colours[6], STIR_DARK_GREEN);

    EXPECT_EQ(fig.z.edges, (std::vector<double>{69, 72, 75, 78, 81}));
    EXPECT_EQ(fig.z.heights, (std::vector<double>{0.0, 2 * third, third, 0.0}));
    EXPECT_EQ(fig.z.labels, (std::vector<std::string>{"", "66.7%", "33.3%", ""}));
    EXPECT_EQ(fig.a.edges, (std::vector<double>{65, 68, 71, 74, 77}));
    EXPECT_EQ(fig.a.heights, (std::vector<double>{0.0, 2 * third, third, 0.0}));

    for (const Histogram* h : {&fig.stir, &fig.z, &fig.a}) {
        SCOPED_TRACE(h->title);
        EXPECT_TRUE(h->drawable);
        // The tallest bar is 66.7, and 10 above it is still under 100, so the axis keeps its
        // minimum top of 100.
        EXPECT_EQ(h->y_max, 100.0);
    }
    // 5 % of the span of the edges on each side.
    EXPECT_DOUBLE_EQ(fig.z.x_min, 69.0 - 0.6);
    // The Z edges span 12 dB, which makes the margin 0.6; the STIr edges span 0.6, which makes it
    // 0.03. EXPECT_DOUBLE_EQ allows four units in the last place, needed because the last STIr
    // edge is not exactly 0.9.
    EXPECT_DOUBLE_EQ(fig.z.x_max, 81.0 + 0.6);
    EXPECT_DOUBLE_EQ(fig.stir.x_min, 0.3 - 0.03);
    EXPECT_DOUBLE_EQ(fig.stir.x_max, 0.9 + 0.03);
}

// A report's two figures: each set under its own title, each list of a set in
// its own plot.
TEST(HistogramData, ReportFiguresKeepEachSetAndListInItsPlace) {
    // One value per list gives one bar per plot, and the six values lead to six different
    // expectations, so swapping two lists or the two sets makes a check fail.
    const std::array<HistogramFigureData, 2> figures = histogram_figures(
        {.STIr = {0.32}, .Z = {70.0}, .A = {50.0}}, {.STIr = {0.87}, .Z = {90.0}, .A = {30.0}});
    const struct {
        const char* title;
        int stir_bin;
        double z_first_edge, a_first_edge;  // trunc(level) - 3
    } expected[] = {{"All STIr", 0, 67.0, 47.0}, {"Best 90% STIr", 11, 87.0, 27.0}};
    for (std::size_t i = 0; i < figures.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(figures[i].title, expected[i].title);
        EXPECT_EQ(only_bar(figures[i].stir), expected[i].stir_bin);
        // front() on an empty vector is undefined, so the edges must exist before they are read.
        ASSERT_FALSE(figures[i].z.edges.empty());
        ASSERT_FALSE(figures[i].a.edges.empty());
        EXPECT_EQ(figures[i].z.edges.front(), expected[i].z_first_edge);
        EXPECT_EQ(figures[i].a.edges.front(), expected[i].a_first_edge);
    }
}

TEST(HistogramData, StirValuesOnTheEdges) {
    struct Case {
        double stir;
        int bin;  // -1: in no bin
    };
    // A bin includes its left edge and excludes its right one, except that the last bin includes
    // both. So 0.35 goes to bin 1, not bin 0, while 0.8999999999999999, the last edge itself,
    // still goes to bin 11.
    const Case cases[] = {
        {0.3, 0},  {0.35, 1},     {0.4, 2},
        {0.45, 3}, {0.5, 4},      {0.8999999999999999, 11},  // the closed last edge
        {0.9, -1}, {0.29999, -1}, {NaN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stir);
        const Histogram h = stir_histogram({c.stir});
        ASSERT_EQ(h.heights.size(), 12u);
        EXPECT_EQ(only_bar(h), c.bin);
        if (c.bin < 0) {
            EXPECT_EQ(h.y_max, 100.0);
            // only_bar returns -1 for several bars as well as for none; twelve empty labels show
            // that it is none.
            EXPECT_EQ(h.labels, std::vector<std::string>(12));
        }
    }
}

TEST(HistogramData, LevelEdges) {
    struct Case {
        std::vector<double> values;
        std::vector<double> edges;
    };
    // The first edge is trunc(min) - 3, and steps of 3 follow while they stay below trunc(max) +
    // 6. Truncation is toward zero: -11.549 becomes -11 and starts at -14, where rounding down
    // would start at -15; -5.2 becomes -5, so the edges stop at -2, below 1. The order of the
    // values does not matter. One NaN or infinity, or a range too wide to list in steps of 3,
    // gives no edges at all.
    const Case cases[] = {
        {{-11.549, -5.2}, {-14, -11, -8, -5, -2}},
        {{72.0, 72.9}, {69, 72, 75}},
        {{72.9, 72.0}, {69, 72, 75}},
        {{-0.5, 0.5}, {-3, 0, 3}},  // both truncate to 0
        {{}, {}},
        {{70.0, NaN, 71.0}, {}},
        {{NaN}, {}},
        {{70.0, std::numeric_limits<double>::infinity()}, {}},
        {{-std::numeric_limits<double>::infinity()}, {}},
        {{-1e300, 1e300}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        EXPECT_EQ(level_edges(c.values), c.edges);
    }
    // Every value lies inside the edges: the bars sum to 100.
    const Histogram h = level_histogram({-11.549, -5.2});
    // -11.549 lies in -14 to -11 and -5.2 in -8 to -5, so bins 0 and 2 get half each.
    EXPECT_EQ(h.heights, (std::vector<double>{50.0, 0.0, 50.0, 0.0}));
}

// A level histogram bins the test points that have a level (not NaN), n counts
// only them, and the x label says how many were left out.
TEST(HistogramData, LevelHistogramLeavesOutTestPointsWithoutALevel) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        std::vector<double> edges;
        std::vector<double> heights;
        std::string x_label;
    };
    const std::vector<Case> cases = {
        {{70.0, 71.0}, {67, 70, 73, 76}, {0, 100, 0}, "dB SPL"},
        {{70.0, NaN, 71.0, 80.5},
         {67, 70, 73, 76, 79, 82, 85},
         {0, 200.0 / 3, 0, 0, 100.0 / 3, 0},
         "dB SPL (1 test point without a level left out)"},
        {{NaN, 70.0, NaN}, {67, 70, 73}, {0, 100}, "dB SPL (2 test points without a level left out)"},
        {{NaN}, {}, {}, "dB SPL (1 test point without a level left out)"},
        {{}, {}, {}, "dB SPL"},
        // An infinite level (an SPL typed as 5000) is a level: it counts in n, the
        // finite ones set the edges, and the label says it is not shown.
        {{70.0, inf}, {67, 70, 73}, {0, 50}, "dB SPL (1 test point at inf dB not shown)"},
        {{-inf, 70.0, NaN, inf, inf},
         {67, 70, 73},
         {0, 25},
         "dB SPL (1 test point without a level left out, 3 at \u00b1inf dB not shown)"},
        {{-inf, NaN, NaN}, {}, {}, "dB SPL (2 test points without a level left out, 1 at -inf dB not shown)"},
        {{inf, -inf}, {}, {}, "dB SPL (2 test points at \u00b1inf dB not shown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const Histogram h = level_histogram(c.values);
        EXPECT_EQ(h.edges, c.edges);
        EXPECT_EQ(h.heights, c.heights);
        EXPECT_EQ(h.x_label, c.x_label);
        EXPECT_EQ(h.drawable, !c.edges.empty());
        EXPECT_EQ(h.colours, std::vector<std::uint32_t>(c.heights.size(), 0x1F77B4));
    }
    const Histogram some_left_out = level_histogram({70.0, NaN, 71.0, 80.5});
    EXPECT_EQ(some_left_out.labels, (std::vector<std::string>{"", "66.7%", "", "", "33.3%", ""}));
    // The STIr plot keeps its n: values outside the bins count.
    EXPECT_EQ(stir_histogram({0.62, NaN}).x_label, "STIr");
    EXPECT_EQ(stir_histogram({0.62, NaN}).heights[6], 50.0);
}

// The STIr plot keeps its bins and its n, and its x label says how many test
// points lie outside them; the last edge is the double just below 0.9, so 0.9
// itself is outside.
TEST(HistogramData, StirLabelNamesTheTestPointsOutsideTheBins) {
    struct Case {
        std::vector<double> values;
        double bin_6_height;
        std::string x_label;
    };
    const std::vector<Case> cases = {
        {{0.62, 0.3, 0.8999999999999999}, 100.0 / 3, "STIr"},
        {{0.62, 0.29999, 0.137}, 100.0 / 3, "STIr (2 test points below 0.30 not shown)"},
        {{0.9, 0.62}, 50.0, "STIr (1 test point at or above 0.90 not shown)"},
        {{0.62, 0.1, 0.95, 0.9}, 25.0, "STIr (1 test point below 0.30 and 2 at or above 0.90 not shown)"},
        {{0.62, -0.2, -0.1}, 100.0 / 3, "STIr (2 test points below 0.30 not shown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        const Histogram h = stir_histogram(c.values);
        EXPECT_EQ(h.x_label, c.x_label);
        ASSERT_EQ(h.heights.size(), 12u);
        EXPECT_EQ(h.heights[6], c.bin_6_height);
        EXPECT_EQ(h.edges, stir_edges());
    }
    // The figure's STIr plot carries the label.
    const HistogramFigureData fig =
        histogram_figure_data({.STIr = {0.2, 0.31}, .Z = {70, 70}, .A = {60, 60}}, HISTOGRAM_TITLE_ALL);
    EXPECT_EQ(fig.stir.x_label, "STIr (1 test point below 0.30 not shown)");
    EXPECT_EQ(fig.z.x_label, "dB SPL");
}

TEST(HistogramData, HeightsLabelsAndYTop) {
    // n = 1: one bar of 100, y axis to 110.
    const Histogram one = stir_histogram({0.62});
    EXPECT_EQ(only_bar(one), 6);
    EXPECT_EQ(one.heights[6], 100.0);
    EXPECT_EQ(one.labels[6], "100.0%");
    EXPECT_EQ(one.y_max, 110.0);
    EXPECT_EQ(level_histogram({70.3}).y_max, 110.0);

    // Tallest bar 95: y top 105; tallest below 90: y top stays 100.
    std::vector<double> many(19, 0.62);
    // 19 of 20 values are in one bin, which is 95 %; the axis top is the tallest bar plus 10, but
    // at least 100.
    many.push_back(0.31);
    EXPECT_EQ(stir_histogram(many).y_max, 105.0);
    EXPECT_EQ(stir_histogram({0.31, 0.62}).y_max, 100.0);

    // Values outside the bins still count in n.
    const Histogram outside = stir_histogram({0.62, 0.1, 0.95, NaN});
    EXPECT_EQ(only_bar(outside), 6);
    EXPECT_EQ(outside.heights[6], 25.0);
    EXPECT_EQ(outside.labels[6], "25.0%");

    // More than 2000 values: a bar of one value reads 0.0% but is still labelled.
    std::vector<double> large(2500, 0.62);
    large[0] = 0.31;
    const Histogram h = stir_histogram(large);
    // One of 2500 is 0.04 %, which rounds to 0.0%. The label depends on the bar having a value,
    // not on the rounded text, so the empty bin 1 stays unlabelled.
    EXPECT_EQ(h.heights[0], 0.04);
    EXPECT_EQ(h.labels[0], "0.0%");
    EXPECT_EQ(h.labels[6], "100.0%");  // 99.96
    EXPECT_EQ(h.labels[1], "");
}

}  // namespace
}  // namespace korax
