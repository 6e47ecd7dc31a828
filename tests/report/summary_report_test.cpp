// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "report_headings.h"
#include "test_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "report/summary_report.h"

namespace korax {
namespace {

// Checks the summary report and the choice of the best 90 % behind it. Results built by hand go
// through prepare_summary and write_summary_report, which give the report lines and the STIr, Z
// and A lists of both sets; the BestSet tests call best_set_indices directly. One test compares a
// whole report with a stored text. The others look for single lines, either in the whole report or
// in the two blocks that blocks() cuts out of it, one for all test points and one for the best
// set.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One value for all seven bands, used for levels, MTI values and noise levels alike.
BandValues all(double v) { return {v, v, v, v, v, v, v}; }

TestPointResult point(const BandValues& levels, const BandValues& mti, double stir, double z, double a) {
    TestPointResult r;
    r.SPLs = levels;
    r.MTI_unw = mti;
    r.STIr = stir;
    r.Z = z;
    r.A = a;
    return r;
}

// Three test points of a run over two files, default settings.
std::vector<TestPointResult> example_results() {
    return {
        point({66.5, 69.0, 71.5, 63.0, 56.5, 49.0, 41.5}, {0.36, 0.39, 0.42, 0.48, 0.51, 0.53, 0.50},
              0.479995, 74.634599, 70.278398),
        point({64.0, 67.5, 70.0, 61.5, 55.0, 47.5, 40.0}, {0.30, 0.33, 0.36, 0.42, 0.45, 0.47, 0.44},
              0.420017, 72.995138, 68.769202),
        point({68.0, 71.0, 73.5, 65.5, 58.0, 51.5, 43.0}, {0.50, 0.53, 0.56, 0.63, 0.66, 0.68, 0.65},
              0.627513, 76.592156, 72.350507),
    };
}
const std::vector<std::string> EXAMPLE_FILES = {"/data/room1.csv", "/data/room2.csv"};

// Test points that differ only in STIr; Z and A carry the test point number
// (from 1) so that the pairing of the stored lists can be checked.
std::vector<TestPointResult> with_stir(const std::vector<double>& stir) {
    std::vector<TestPointResult> results;
    for (std::size_t i = 0; i < stir.size(); ++i) {
        // The first test point gets Z = 1 and A = -1. The number shows which test point an entry
        // came from, and the sign shows whether Z and A were swapped.
        const double number = static_cast<double>(i + 1);
        results.push_back(point(all(60.0), all(0.5), stir[i], number, -number));
    }
    return results;
}

std::vector<std::string> texts(const SummaryReport& report) {
    std::vector<std::string> out;
    for (const ReportLine& line : report.lines) out.push_back(line.text);
    return out;
}

// The two blocks of a report, each starting at its heading line.
std::pair<std::vector<std::string>, std::vector<std::string>> blocks(const SummaryReport& report) {
    const std::vector<std::string> lines = texts(report);
    // The search starts at the second line because the first is itself a "*** KORAX" heading and
    // would match at once. The report must therefore have at least one line. If no second heading
    // follows, the check fails and the second block comes back empty.
    const auto second = std::find_if(lines.begin() + 1, lines.end(),
                                     [](const std::string& t) { return t.rfind("*** KORAX", 0) == 0; });
    EXPECT_NE(second, lines.end());
    return {{lines.begin(), second}, {second, lines.end()}};
}

// Compares whole lines, padding included. "Min     = 0.410" therefore does not count the level
// line, which also starts with "Min     =".
std::size_t count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

TEST(SummaryReport, WorkedExampleMatchesGoldenText) {
    const SummaryReport report =
        write_summary_report(prepare_summary(example_results()), EXAMPLE_FILES, RunSettings{});

    // The stored text holds only characters, so underlining is compared separately below. A
    // deliberate change to the wording or spacing of the report needs the same change in
    // worked_example.txt.
    EXPECT_EQ(report_text(report.lines), test::read_file(KORAX_TEST_DATA_DIR "/report/worked_example.txt"));

    std::vector<std::string> underlined;
    for (const ReportLine& line : report.lines)
        if (line.underlined) underlined.push_back(line.text);
    EXPECT_EQ(underlined, test::underlined_report_headings());

    EXPECT_EQ(report.all.STIr, (std::vector<double>{0.479995, 0.420017, 0.627513}));
    EXPECT_EQ(report.all.Z, (std::vector<double>{74.634599, 72.995138, 76.592156}));
    EXPECT_EQ(report.all.A, (std::vector<double>{70.278398, 68.769202, 72.350507}));
    EXPECT_EQ(report.best90, report.all);  // nothing dropped from three
}

TEST(SummaryReport, TieAtTheCutDropsTheEarlierTestPoint) {
    const std::vector<double> stir = {0.52, 0.41, 0.47, 0.41, 0.55, 0.60, 0.44, 0.49, 0.58, 0.50};
    const SummaryReport report = write_summary_report(prepare_summary(with_stir(stir)), {}, RunSettings{});

    // Ascending by STIr the order is 1, 3, 6, 2, 7, 9, 0, 4, 8, 5. Indices 1 and 3 tie at 0.41;
    // the sort keeps them in test-point order, so cutting one from the front removes index 1.
    EXPECT_EQ(best_set_indices(stir), (std::vector<std::size_t>{3, 6, 2, 7, 9, 0, 4, 8, 5}));
    // The lists keep test-point order, without the second test point (the earlier 0.41).
    EXPECT_EQ(report.best90.STIr,
              (std::vector<double>{0.52, 0.47, 0.41, 0.55, 0.60, 0.44, 0.49, 0.58, 0.50}));
    // Number 2 is missing and the rest still ascend: the stored lists follow the test points, not
    // the ascending STIr order that best_set_indices returns.
    EXPECT_EQ(report.best90.Z, (std::vector<double>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(report.best90.A, (std::vector<double>{-1, -3, -4, -5, -6, -7, -8, -9, -10}));
    EXPECT_EQ(report.all.STIr, stir);

    const auto [all_points, best] = blocks(report);
    struct Expect {
        const std::vector<std::string>& block;
        std::vector<std::string> lines;
    };
    // Seven values reach 0.45, giving 70.0% of ten and 77.8% of nine. The Z numbers sum to 55, or
    // 53 without the second test point, hence the means 5.5 and 5.9. The SD divides by n, not n -
    // 1: the squared deviations of all ten sum to 0.04001, and the root of 0.004001 is 0.063.
    const Expect expects[] = {
        {all_points,
         {"Testpoints:                           10", "STIr \u2265 0.40: 100.0%", "STIr \u2265 0.45: 70.0%",
          "STIr \u2265 0.50: 50.0%", "Min     = 0.410", "Mean    = 0.497 (SD=0.063)",
          "Mean    =   5.5 dB(Z) /  -5.5 dB(A)"}},
        {best,
         {"Testpoints:                           9", "STIr \u2265 0.40: 100.0%", "STIr \u2265 0.45: 77.8%",
          "STIr \u2265 0.50: 55.6%", "Min     = 0.410", "Mean    = 0.507 (SD=0.059)",
          "Mean    =   5.9 dB(Z) /  -5.9 dB(A)"}},
    };
    for (const Expect& e : expects) {
        for (const std::string& line : e.lines) {
            SCOPED_TRACE(line);
            EXPECT_EQ(count(e.block, line), 1u);
        }
    }
}

TEST(BestSet, CutoffIsOneTenthTruncated) {
    struct Case {
        std::size_t n, kept;
    };
    // The number dropped is n / 10 in whole numbers, so 19 loses one and 29 loses two. Below ten
    // nothing is dropped, and an empty input gives an empty set.
    const Case cases[] = {{0, 0},   {1, 1},   {9, 9},   {10, 9},    {19, 18},
                          {20, 18}, {29, 27}, {30, 27}, {1000, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Descending values: the kept ones are the largest, in ascending order.
        std::vector<double> stir(c.n);
        // For n = 10 the values run 10, 9, ... 1. Index 9 holds the smallest and is dropped, so
        // the result is 8, 7, ... 0, which is kept - 1 - j.
        for (std::size_t i = 0; i < c.n; ++i) stir[i] = static_cast<double>(c.n - i);
        const std::vector<std::size_t> best = best_set_indices(stir);
        ASSERT_EQ(best.size(), c.kept);
        for (std::size_t j = 0; j < best.size(); ++j) EXPECT_EQ(best[j], c.kept - 1 - j);
    }
}

TEST(BestSet, EqualValuesKeepTestPointOrderInALargeRun) {
    // Large enough that an unstable sort would reorder equal values.
    std::vector<double> stir(1000);
    // Even indices hold 0.3 and odd ones 0.7, 500 of each. The 100 dropped are the even indices 0
    // to 198, which leaves 400 low values followed by all 500 high ones.
    for (std::size_t i = 0; i < stir.size(); ++i) stir[i] = i % 2 ? 0.7 : 0.3;
    std::vector<std::size_t> expected;
    for (std::size_t i = 200; i < 1000; i += 2) expected.push_back(i);  // 100 earliest 0.3 dropped
    for (std::size_t i = 1; i < 1000; i += 2) expected.push_back(i);
    EXPECT_EQ(best_set_indices(stir), expected);
}

TEST(BestSet, NaNSortsLowestAndIsDroppedFirst) {
    const std::vector<double> stir = {0.5, NaN, 0.3, NaN, 0.4, 0.3, 0.9, 0.1, 0.6, 0.2};
    // NaN compares false with everything, so a plain < gives a sort no valid order; NaN needs a
    // place of its own below the numbers. Of the two at 1 and 3 the earlier goes, and 3 leads the
    // result.
    EXPECT_EQ(best_set_indices(stir), (std::vector<std::size_t>{3, 7, 9, 2, 5, 4, 0, 8, 6}));
}

TEST(BestSet, SignedZerosAreEqualAndInfinitiesAtTheEnds) {
    // Whatever the bits: a NaN with its sign set is a NaN like any other, and
    // -0.0 equals 0.0, so both keep test-point order among themselves.
    constexpr double INF = std::numeric_limits<double>::infinity();
    // 0.0 and -0.0 alternate on purpose. Their sign bits differ, so an order taken from the raw
    // bits would separate 0 and 7 from 1 and 9 instead of keeping 0, 1, 7, 9.
    const std::vector<double> stir = {0.0, -0.0, -NaN, 0.5, -INF, INF, -0.25, 0.0, NaN, -0.0, 0.5, 1.0};
    // Ascending: NaN 2 8, -inf 4, -0.25 6, zeros 0 1 7 9, 0.5 3 10, 1.0 11, inf 5; the first dropped.
    EXPECT_EQ(best_set_indices(stir), (std::vector<std::size_t>{8, 4, 6, 0, 1, 7, 9, 3, 10, 11, 5}));
}

TEST(BestSet, ValuesThatDifferInTheLastBitsOnly) {
    // Neighbouring doubles differ in the lowest bits, the ones a radix sort sorts first.
    std::vector<double> stir;
    double v = 0.5;
    // Each pass stores the next double above the last one, so the run starts just above 0.5. After
    // the reversal the largest is at index 0 and the smallest at 19.
    for (int i = 0; i < 20; ++i) stir.push_back(v = std::nextafter(v, 1.0));
    std::reverse(stir.begin(), stir.end());
    // The two lowest, indices 19 and 18, dropped; then ascending.
    EXPECT_EQ(best_set_indices(stir),
              (std::vector<std::size_t>{17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST(SummaryReport, SettingsLinesInBothBlocks) {
    // The -20 dB levels are set here by hand together with apply_noise = false, and the expected
    // lines follow from them: the first band's mean of 66.2 dB gives a ratio of 86.2, and seven
    // bands at -20 dB add up to -20 + 10 log10(7) = -11.5 dB(Z).
    const RunSettings excluded{.analysis = {.noise_levels = all(-20.0)}, .apply_noise = false};
    const RunSettings crest0{
        .analysis = {.crest = 0, .apply_speech = false, .apply_mask = false, .apply_thresh = false}};
    const RunSettings crest6{.analysis = {.crest = 6}};

    struct Case {
        const char* name;
        RunSettings settings;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"crest 0, switches off",
         crest0,
         {"Crest factor:                         3 dB", "Speech spectrum (DIN 60268-16:2021):  No",
          "Masking:                              No", "Hearing threshold:                    No",
          "Noise included:                       Yes"}},
        {"crest 6", crest6, {"Crest factor:                         9 dB"}},
        {"crest 9", RunSettings{}, {"Crest factor:                         12 dB"}},
        {"noise excluded",
         excluded,
         {"Noise included:                       No (\u201320 dB input)",
          "Noise level in dB:             -20.0  -20.0  -20.0  -20.0  -20.0  -20.0  -20.0",
          "Signal-to-noise ratio in dB:    86.2   89.2   91.7   83.3   76.5   69.3   61.5",
          "          -11.5 dB(Z) / -13.0 dB(A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines =
            texts(write_summary_report(prepare_summary(example_results()), EXAMPLE_FILES, c.settings));
        for (const std::string& line : c.lines) {
            SCOPED_TRACE(line);
            // Three test points lose none to the cut, so both blocks carry the same figures and
            // each line must appear once in each.
            EXPECT_EQ(count(lines, line), 2u);
        }
    }
}

// The settings lines of block 1 in order, "Testpoints:" to "MTI weighting
// factors:": the line of masking from the band below comes after "Masking:",
// and only while that masking is done.
TEST(SummaryReport, MaskingFromTheBandBelowIsListedOnlyWhileItActs) {
    const std::vector<std::string> before = {"Testpoints:                           3",
                                             "Speech spectrum (DIN 60268-16:2021):  Yes",
                                             "Crest factor:                         12 dB"};
    const std::vector<std::string> after = {"Hearing threshold:                    Yes",
                                            "Noise included:                       Yes",
                                            "MTI weighting factors:                male"};
    struct Case {
        const char* name;
        AnalysisSettings analysis;
        std::vector<std::string> masking;
    };
    // The third case sets mask_from_band_below while masking itself is off; the extra line must
    // then stay away although its switch is on.
    const Case cases[] = {
        {"default", {}, {"Masking:                              Yes"}},
        {"from the band below",
         {.mask_from_band_below = true},
         {"Masking:                              Yes", "Masking from band below:              Yes"}},
        {"from the band below, masking off",
         {.apply_mask = false, .mask_from_band_below = true},
         {"Masking:                              No"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> block =
            blocks(write_summary_report(prepare_summary(example_results()), EXAMPLE_FILES,
                                        {.analysis = c.analysis}))
                .first;
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.masking.begin(), c.masking.end());
        expected.insert(expected.end(), after.begin(), after.end());
        const auto first = std::find(block.begin(), block.end(), before.front());
        ASSERT_NE(first, block.end());
        const auto last = std::find(first, block.end(), after.back());
        ASSERT_NE(last, block.end());
        // Comparing the whole stretch, not single lines, also catches a line that is extra,
        // missing or out of order.
        EXPECT_EQ(std::vector<std::string>(first, last + 1), expected);
    }
}

TEST(SummaryReport, SmallSetsAndThresholdShares) {
    struct Case {
        const char* name;
        std::vector<double> stir;
        std::vector<std::string> lines;  // each once in each block
    };
    // One test point has an SD of 0.000, not nan. The thresholds include their own value and use
    // the unrounded STIr: the double just below 0.4 would print as 0.400 yet does not count, so
    // two of the three values in the last case reach 0.40, and one reaches 0.45.
    const Case cases[] = {
        {"one test point",
         {0.42},
         {"Testpoints:                           1", "Min     = 0.420", "Max     = 0.420",
          "Mean    = 0.420 (SD=0.000)", "STIr \u2265 0.40: 100.0%", "STIr \u2265 0.45: 0.0%",
          "STIr \u2265 0.50: 0.0%", "Min     =   1.0 dB(Z) /  -1.0 dB(A)",
          "Max     =   1.0 dB(Z) /  -1.0 dB(A)", "Mean    =   1.0 dB(Z) /  -1.0 dB(A)"}},
        {"exactly 0.4",
         {0.4},
         {"STIr \u2265 0.40: 100.0%", "STIr \u2265 0.45: 0.0%", "STIr \u2265 0.50: 0.0%"}},
        {"exactly 0.45",
         {0.45},
         {"STIr \u2265 0.40: 100.0%", "STIr \u2265 0.45: 100.0%", "STIr \u2265 0.50: 0.0%"}},
        {"exactly 0.5",
         {0.5},
         {"STIr \u2265 0.40: 100.0%", "STIr \u2265 0.45: 100.0%", "STIr \u2265 0.50: 100.0%"}},
        {"just below each",
         {std::nextafter(0.4, 0.0), std::nextafter(0.45, 0.0), std::nextafter(0.5, 0.0)},
         {"STIr \u2265 0.40: 66.7%", "STIr \u2265 0.45: 33.3%", "STIr \u2265 0.50: 0.0%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SummaryReport report =
            write_summary_report(prepare_summary(with_stir(c.stir)), {}, RunSettings{});
        const auto [all_points, best] = blocks(report);
        EXPECT_EQ(report.best90.STIr.size(), c.stir.size());
        for (const std::string& line : c.lines) {
            SCOPED_TRACE(line);
            EXPECT_EQ(count(all_points, line), 1u);
            EXPECT_EQ(count(best, line), 1u);
        }
        // No file chosen: no path lines at all.
        ASSERT_GE(all_points.size(), 3u);
        EXPECT_EQ(all_points[1], "Files:");
        EXPECT_EQ(all_points[2], "");
    }
}

TEST(SummaryReport, NoTestPointGivesOneLineAndEmptyLists) {
    // The file list is not empty here, yet neither a heading nor a path may appear. Without a
    // second heading, blocks() cannot be used on this report.
    const SummaryReport report = write_summary_report(prepare_summary({}), EXAMPLE_FILES, RunSettings{});
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].text, "No complete test point (seven rows) was found in the chosen files.");
    EXPECT_FALSE(report.lines[0].underlined);
    EXPECT_EQ(report_text(report.lines),
              "No complete test point (seven rows) was found in the chosen files.\n");
    EXPECT_TRUE(report.all.STIr.empty() && report.all.Z.empty() && report.all.A.empty());
    EXPECT_TRUE(report.best90.STIr.empty() && report.best90.Z.empty() && report.best90.A.empty());
}

// An empty SPL field leaves that band level, Z and A not-a-number; wherever it
// stands, every statistic it enters shows "nan" and the others are unaffected.
TEST(SummaryReport, NotANumberShowsNanWhereverItStands) {
    // NaN is tried at each position because a minimum or maximum built on < can keep or lose it
    // depending on whether it comes first, in the middle or last.
    for (std::size_t position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        std::vector<TestPointResult> results = example_results();
        results[position].SPLs[2] = NaN;
        // STIr is left as it was, so its mean must still read 0.509 beside the nan levels.
        results[position].Z = results[position].A = NaN;
        const std::vector<std::string> lines =
            texts(write_summary_report(prepare_summary(results), EXAMPLE_FILES, RunSettings{}));
        for (const std::string line : {
                 "Signal level in dB (mean):      66.2   69.2    nan   63.3   56.5   49.3   41.5",
                 "Signal-to-noise ratio in dB:     6.2    7.2    nan    3.3    1.5   -0.7   -0.5",
                 "Min     =   nan dB(Z) /   nan dB(A)",
                 "Max     =   nan dB(Z) /   nan dB(A)",
                 "Mean    =   nan dB(Z) /   nan dB(A)",
                 "Mean    = 0.509 (SD=0.087)",
             }) {
            SCOPED_TRACE(line);
            EXPECT_EQ(count(lines, line), 2u);
        }
    }

    // Not produced by the analysis, but a NaN STIr must not upset the sort or the report.
    std::vector<TestPointResult> results = example_results();
    results[1].STIr = NaN;
    const SummaryReport report = write_summary_report(prepare_summary(results), EXAMPLE_FILES, RunSettings{});
    const std::vector<std::string> lines = texts(report);
    for (const std::string line :
         {"Min     =   nan", "Max     =   nan", "Mean    =   nan (SD=  nan)", "STIr \u2265 0.40: nan%"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(count(lines, line), 2u);
    }
    // With three test points nothing is dropped, so the NaN stays in the best set at its own place
    // in the list. It needs isnan because a list holding NaN never compares equal; the Z list
    // below confirms the order instead.
    EXPECT_TRUE(std::isnan(report.best90.STIr[1]));
    EXPECT_EQ(report.best90.Z, (std::vector<double>{74.634599, 72.995138, 76.592156}));
}

}  // namespace
}  // namespace korax
