// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "report/level_sweep_table.h"
#include "report/summary_stats.h"

namespace korax {
namespace {

// Checks the offset sweep and the target answer, from the figures to the finished output.
// sweep_row turns the STIr values of one offset into figures for the whole set and for its best 90
// %; two tests hold these against hand-worked numbers and against summary_stats. The table tests
// start from the fixed rows of two_rows instead, so the text, CSV and JSON writers are tested
// apart from the calculation. The target test does the same with TargetAnswer values, copying one
// base answer and altering it for each case.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<TestPointResult> with_stir(const std::vector<double>& stir) {
    std::vector<TestPointResult> results(stir.size());
    for (std::size_t i = 0; i < stir.size(); ++i) results[i].STIr = stir[i];
    return results;
}

// The ten test points of the report's selection example: the best 90 % drop
// one of the two at 0.41, and 0.50 counts as at or above 0.50.
TEST(SweepRow, FiguresOfBothSetsAsTheReportTakesThem) {
    // The ten values sum to 4.97, hence the mean 0.497; without one 0.41 they sum to 4.56 over
    // nine. Five values reach 0.50, which gives 5/10 = 50 % and 5/9 = 55.6 %. The minimum of the
    // best set is still 0.41 because the other 0.41 survives the cut.
    const SweepRow row =
        sweep_row(-2.5, with_stir({0.52, 0.41, 0.47, 0.41, 0.55, 0.60, 0.44, 0.49, 0.58, 0.50}));
    EXPECT_EQ(row.offset_db, -2.5);
    EXPECT_EQ(row.all.test_points, 10u);
    EXPECT_NEAR(row.all.mean, 0.497, 1e-15);
    EXPECT_EQ(row.all.min, 0.41);
    EXPECT_DOUBLE_EQ(row.all.share_050, 50.0);
    EXPECT_EQ(row.all.band, "G");
    EXPECT_EQ(row.best90.test_points, 9u);
    EXPECT_NEAR(row.best90.mean, 4.56 / 9, 1e-15);
    EXPECT_EQ(row.best90.min, 0.41);
    EXPECT_DOUBLE_EQ(row.best90.share_050, 500.0 / 9);
    EXPECT_EQ(row.best90.band, "G");

    // With no test point the mean, minimum and share are NaN rather than 0, which would read as a
    // real result.
    const SweepRow none = sweep_row(0.0, std::vector<TestPointResult>{});
    for (const SweepSetFigures* s : {&none.all, &none.best90}) {
        EXPECT_EQ(s->test_points, 0u);
        EXPECT_TRUE(std::isnan(s->mean));
        EXPECT_TRUE(std::isnan(s->min));
        EXPECT_TRUE(std::isnan(s->share_050));
        EXPECT_EQ(s->band, "");
    }
}

// A row from the STIr alone carries the figures of the report's own statistics
// of the full results, to the bit: sums in test-point order, the best set's
// cut between ties, NaN and -0.0 among the values.
TEST(SweepRow, FromTheStirAloneTheReportsFiguresToTheBit) {
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> stir(0.0, 1.0);
    // NaN never equals NaN under ==, and 0.0 equals -0.0, so comparing doubles would fail on the
    // first and overlook a difference in the second. Comparing bits does neither.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    // The cut is a tenth of the count, truncated: 1 and 9 drop nothing, 10 and 11 drop one, 57
    // drops five and 1000 a hundred.
    for (std::size_t n : {1u, 9u, 10u, 11u, 57u, 1000u}) {
        for (bool odd : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (odd ? " with NaN, -0.0 and ties" : ""));
            std::vector<double> values(n);
            for (double& v : values) v = stir(random);
            // Replaces every third value. Index 0 comes first and becomes NaN, so the odd indices
            // 3 and 9 copy that NaN; 6 and 12 become -0.0, and 18 is NaN again.
            if (odd)
                for (std::size_t i = 0; i < n; i += 3) values[i] = i % 2 ? values[0] : (i % 9 ? -0.0 : NaN);
            const SweepRow row = sweep_row(1.5, std::span<const double>(values));
            const SummaryStats want = summary_stats(with_stir(values), DEFAULT_NOISE_LEVELS);
            for (const auto& [got, set] :
                 {std::pair{row.all, want.all}, std::pair{row.best90, want.best90}}) {
                EXPECT_EQ(got.test_points, set.n);
                EXPECT_EQ(bits(got.mean), bits(set.st_mean));
                EXPECT_EQ(bits(got.min), bits(set.st_min));
                EXPECT_EQ(bits(got.share_050), bits(set.share[2]));
            }
        }
    }
}

// The second row has a best set without figures, so each writer must show its own form of a
// missing value: "nan" and "-" in the text, an empty field in CSV, null in JSON.
std::vector<SweepRow> two_rows() {
    return {
        {.offset_db = -10.0,
         .all =
             {.test_points = 68, .mean = 0.5462, .min = 0.4875, .share_050 = 88.23529411764706, .band = "F"},
         .best90 = {.test_points = 62, .mean = 0.76, .min = 0.5, .share_050 = 100.0, .band = "A+"}},
        {.offset_db = 0.25,
         .all = {.test_points = 68, .mean = 0.1, .min = 0.05, .share_050 = 0.0, .band = "U"},
         .best90 = {.test_points = 62, .mean = NaN, .min = NaN, .share_050 = NaN, .band = ""}},
    };
}

TEST(SweepTable, TextColumnsLineUp) {
    // The text rounds where CSV and JSON keep full precision. 0.4875 shows as 0.487, not 0.488,
    // because the nearest double lies slightly below the decimal.
    EXPECT_EQ(sweep_table_text("noise", two_rows(), 2),
              "What would it take? Noise level + offset dB in every band (testpoints: 68, best 90 %: 62)\n"
              "           all test points                best 90 %\n"
              "offset dB   mean    min  >= 0.50 %  band   mean    min  >= 0.50 %  band\n"
              "   -10.00  0.546  0.487       88.2  F     0.760  0.500      100.0  A+\n"
              "     0.25  0.100  0.050        0.0  U       nan    nan        nan  -\n");
}

TEST(SweepTable, CsvAndJsonNameTheColumnsExactly) {
    EXPECT_EQ(sweep_table_csv(two_rows()),
              "offset_db,all_mean,all_min,all_share_050,all_band,"
              "best90_mean,best90_min,best90_share_050,best90_band\n"
              "-10,0.5462,0.4875,88.23529411764706,F,0.76,0.5,100,A+\n"
              "0.25,0.1,0.05,0,U,,,,\n");

    // Parsed as ordered_json because plain nlohmann::json sorts its keys, which would hide the
    // column order compared below.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(sweep_table_json("signal", two_rows()));
    EXPECT_EQ(doc["change"], "signal");
    EXPECT_EQ(doc["testpoints"], 68);
    EXPECT_EQ(doc["best90_testpoints"], 62);
    ASSERT_EQ(doc["sweep"].size(), 2u);
    const std::vector<std::string> names = {"offset_db",     "all_mean",         "all_min",
                                            "all_share_050", "all_band",         "best90_mean",
                                            "best90_min",    "best90_share_050", "best90_band"};
    for (const nlohmann::ordered_json& row : doc["sweep"]) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : row.items()) keys.push_back(key);
        EXPECT_EQ(keys, names);
    }
    const nlohmann::ordered_json& first = doc["sweep"][0];
    EXPECT_EQ(first["offset_db"].get<double>(), -10.0);
    EXPECT_EQ(first["all_share_050"].get<double>(), 88.23529411764706);  // full precision
    EXPECT_EQ(first["best90_band"], "A+");
    const nlohmann::ordered_json& second = doc["sweep"][1];
    for (const char* key : {"best90_mean", "best90_min", "best90_share_050", "best90_band"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(second[key].is_null());
    }
}

TEST(TargetLine, TheAnswerInOneLine) {
    const TargetAnswer base{.change = "noise",
                            .stir = 0.5,
                            .percent = 90.0,
                            .max_change_db = 60.0,
                            .test_points = 68,
                            .now_percent = 29.41176470588235,
                            .offset_db = -4.3,
                            .percent_at_offset = 90.19607843137256};
    struct Case {
        const char* name;
        TargetAnswer answer;
        std::string line;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"reached", base, "noise -4.3 dB: 90.2 % of 68 test points reach STIr >= 0.50 (now 29.4 %)"});
    // A positive offset carries its sign, and the STIr target shows more than two decimals when it
    // needs them: 0.455, but 0.50.
    TargetAnswer louder = base;
    louder.change = "signal";
    louder.offset_db = 12.0;
    louder.stir = 0.455;
    cases.push_back({"signal, more decimals", louder,
                     "signal +12.0 dB: 90.2 % of 68 test points reach STIr >= 0.455 (now 29.4 %)"});
    TargetAnswer now = base;
    now.offset_db = 0.0;
    now.test_points = 1;
    now.now_percent = now.percent_at_offset = 100.0;
    cases.push_back(
        {"met already", now, "noise 0.0 dB: 100.0 % of 1 test point reaches STIr >= 0.50 (now 100.0 %)"});
    TargetAnswer never = base;
    never.offset_db.reset();
    never.percent = 92.5;
    cases.push_back({"out of reach", never,
                     "noise: no decrease of up to 60 dB brings 92.5 % of 68 test points to STIr >= 0.50 "
                     "(now 29.4 %)"});
    // Copied from never, so it has no offset either; the missing test points must take precedence
    // over the "no decrease" wording.
    TargetAnswer empty = never;
    empty.test_points = 0;
    cases.push_back({"no test point", empty, "noise: no test point, so STIr >= 0.50 cannot be reached"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(target_line(c.answer), c.line);
    }

    const nlohmann::json reached = nlohmann::json::parse(target_json(base));
    EXPECT_EQ(reached["change"], "noise");
    EXPECT_EQ(reached["target_stir"].get<double>(), 0.5);
    EXPECT_EQ(reached["target_percent"].get<double>(), 90.0);
    EXPECT_EQ(reached["testpoints"], 68);
    EXPECT_EQ(reached["reached"], true);
    EXPECT_EQ(reached["offset_db"].get<double>(), -4.3);
    EXPECT_EQ(reached["percent_at_offset"].get<double>(), 90.19607843137256);
    EXPECT_EQ(reached["now_percent"].get<double>(), 29.41176470588235);
    const nlohmann::json missed = nlohmann::json::parse(target_json(never));
    EXPECT_EQ(missed["reached"], false);
    EXPECT_TRUE(missed["offset_db"].is_null());
    // never still holds the 90.196 copied from base; without an offset that number must not reach
    // the JSON.
    EXPECT_TRUE(missed["percent_at_offset"].is_null());
}

}  // namespace
}  // namespace korax
