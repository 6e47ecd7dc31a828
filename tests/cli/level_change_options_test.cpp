// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/level_change_run.h"

namespace korax {
namespace {

// Measurements of a single test point. With one value the mean, the minimum and the best 90 %
// coincide, so the tests that use it alone can state whole lines of output.
const std::string POINT_A = std::string(KORAX_TEST_DATA_DIR) + "/cli/point_a.csv";

TEST(LevelChangeOptions, SweepOffsetsAreTheDecimalGrid) {
    // The offsets are compared with == on doubles, without a tolerance. The decimals follow the
    // range as written but never drop below 1 here: whole numbers still give 1, and a step of
    // 0.125 gives 3.
    struct Case {
        const char* range;
        std::vector<double> offsets;
        int decimals;
    };
    // TO is included only when a whole number of steps lands on it: 0:10:3 ends at 9 because 12
    // would be past 10, and -2:-2:1 is a single offset, not an empty list.
    const Case cases[] = {
        {"-10:0:5", {-10.0, -5.0, 0.0}, 1},
        {"0:10:3", {0.0, 3.0, 6.0, 9.0}, 1},  // up to TO, not past it
        // Each the double written as a literal: -0.3 + 0.1 + 0.1 would not be -0.1.
        {"-0.3:0.3:0.1", {-0.3, -0.2, -0.1, 0.0, 0.1, 0.2, 0.3}, 1},
        {"1.25:1.5:0.125", {1.25, 1.375, 1.5}, 3},
        {"-2:-2:1", {-2.0}, 1},
        {"-0:0:1", {0.0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const CliOptions o = parse_cli_options({"--sweep", "noise", c.range, "x"});
        // Fatal, because the lines below dereference the sweep.
        ASSERT_TRUE(o.sweep);
        EXPECT_EQ(o.sweep->change, LevelChangeKind::noise);
        EXPECT_EQ(o.sweep->offsets_db, c.offsets);
        EXPECT_EQ(o.sweep->decimals, c.decimals);
        // -0.0 == 0.0 holds, so the comparison of the lists above would let a negative zero
        // through. Only the sign bit tells them apart, here for "-0:0:1" and for ranges that cross
        // zero.
        for (double offset : o.sweep->offsets_db) EXPECT_FALSE(offset == 0.0 && std::signbit(offset));
    }
    // 100 / 0.1 is 1000 steps and so 1001 offsets, the largest count accepted; UsageErrors has the
    // range one step longer. The kind is also joined with "=" here while the range stays an
    // argument of its own.
    EXPECT_EQ(parse_cli_options({"--sweep=signal", "0:100:0.1", "x"}).sweep->offsets_db.size(), 1001u);

    const CliOptions target = parse_cli_options({"--change", "noise", "--target", "0.50:90", "x"});
    ASSERT_TRUE(target.target);
    EXPECT_EQ(target.target->change, LevelChangeKind::noise);
    EXPECT_EQ(target.target->target.stir, 0.5);
    EXPECT_EQ(target.target->target.percent, 90.0);
}

TEST(LevelChangeOptions, UsageErrors) {
    // The text is only a part of the message, so the wording around it may change without breaking
    // the test.
    struct Case {
        std::vector<std::string> args;
        const char* message_contains;
    };
    // Some ranges break one limit and keep another. 0:100.1:0.1 is one offset too many, while
    // -2000:0:100 has just 21 offsets and is refused for its distance. 0:1:0.0000001 would also
    // give far too many offsets, yet the message has to speak of the decimals.
    const Case cases[] = {
        {{"--sweep", "loud", "0:1:1", "x"}, "signal or noise"},
        {{"--sweep", "noise"}, "FROM:TO:STEP"},
        {{"--sweep", "noise", "0:10", "x"}, "FROM:TO:STEP"},
        {{"--sweep", "noise", "0:10:1:2", "x"}, "FROM:TO:STEP"},
        {{"--sweep", "noise", "a:10:1", "x"}, "\"a\" is not a number"},
        {{"--sweep", "noise", "0:10:", "x"}, "\"\" is not a number"},
        {{"--sweep", "noise", "0:10:0", "x"}, "STEP must be above 0"},
        {{"--sweep", "noise", "0:10:-1", "x"}, "STEP must be above 0"},
        {{"--sweep", "noise", "0:-10:1", "x"}, "FROM must not be above TO"},
        {{"--sweep", "noise", "0:100.1:0.1", "x"}, "1002 offsets; at most 1001"},
        {{"--sweep", "noise", "-2000:0:100", "x"}, "beyond"},
        {{"--sweep", "noise", "0:1:0.0000001", "x"}, "decimals"},
        {{"--no-noise", "--sweep", "noise", "-10:0:1", "x"}, "--sweep noise changes nothing with --no-noise"},
        {{"--target", "0.5:90", "x"}, "--target needs --change"},
        {{"--change", "noise", "x"}, "--change needs --target"},
        {{"--target", "0.5:90", "--change", "louder", "x"}, "signal or noise"},
        {{"--target", "0.5", "--change", "noise", "x"}, "STIR:PERCENT"},
        {{"--target", "1.5:90", "--change", "noise", "x"}, "STIR \"1.5\""},
        {{"--target", "0.5:101", "--change", "noise", "x"}, "PERCENT \"101\""},
        {{"--target", "0.5:-1", "--change", "noise", "x"}, "PERCENT \"-1\""},
        {{"--no-noise", "--target", "0.5:90", "--change", "noise", "x"}, "--change noise changes nothing"},
        {{"--sweep", "noise", "-1:0:1", "--target", "0.5:90", "--change", "noise", "x"},
         "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            parse_cli_options(c.args);
            // Reached only when the parser accepts the arguments. The failure is recorded and the
            // loop goes on, whereas an exception of another type leaves the loop and fails the
            // whole test.
            ADD_FAILURE() << "no usage error";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_contains), std::string::npos) << e.what();
        }
    }
    // A signal change does not need the noise.
    EXPECT_NO_THROW(parse_cli_options({"--no-noise", "--sweep", "signal", "-10:0:1", "x"}));
    EXPECT_NO_THROW(parse_cli_options({"--no-noise", "--target", "0.5:90", "--change", "signal", "x"}));
}

// Test point A: STIr 0.329 as measured, 0.509 at +10 dB signal (worked by hand
// from the formulas of the analysis); 0.50 is first reached 9.2 dB below the
// default noise levels.
TEST(LevelChangeOutput, SweepAfterTheReportAndTargetAlone) {
    const LevelChangeOutput sweep =
        level_change_output(parse_cli_options({"--sweep", "signal", "0:10:10", POINT_A}));
    const std::string report = report_text(sweep.report.lines);
    // Fatal, because substr below throws when the text is shorter than the report.
    ASSERT_EQ(sweep.text.substr(0, report.size()), report);
    // The one point makes both halves of the table equal, and its share can only be 0 or 100 %:
    // 0.329 is under 0.50, 0.509 is over it.
    EXPECT_EQ(sweep.text.substr(report.size()),
              "What would it take? Signal level + offset dB in every band (testpoints: 1, best 90 %: 1)\n"
              "           all test points                best 90 %\n"
              "offset dB   mean    min  >= 0.50 %  band   mean    min  >= 0.50 %  band\n"
              "      0.0  0.329  0.329        0.0  U     0.329  0.329        0.0  U\n"
              "     10.0  0.509  0.509      100.0  G     0.509  0.509      100.0  G\n");
    EXPECT_NE(report.find("Min     = 0.329"), std::string::npos);

    const LevelChangeOutput target =
        level_change_output(parse_cli_options({"--target", "0.50:100", "--change", "noise", POINT_A}));
    // The whole text is this one line, without the report in front, though the report is still
    // filled in for the caller. A noise change counts downwards, hence the minus sign.
    EXPECT_EQ(target.text, "noise -9.2 dB: 100.0 % of 1 test point reaches STIr >= 0.50 (now 0.0 %)\n");
    EXPECT_EQ(target.report.all.STIr.size(), 1u);

    // A target out of reach is an ordinary result with a sentence of its own, not an exception.
    const LevelChangeOutput never =
        level_change_output(parse_cli_options({"--target", "0.60:100", "--change", "signal", POINT_A}));
    EXPECT_EQ(
        never.text,
        "signal: no increase of up to 60 dB brings 100 % of 1 test point to STIr >= 0.60 (now 0.0 %)\n");
}

// A target written -0 is the target 0, in the line and in JSON alike.
TEST(LevelChangeOutput, ATargetOfMinusZeroIsZero) {
    const LevelChangeOutput line =
        level_change_output(parse_cli_options({"--target", "-0:-0", "--change", "signal", POINT_A}));
    // 0.329 already meets 0.00, so no change is needed, and neither the offset nor the target may
    // show a minus sign.
    EXPECT_EQ(line.text, "signal 0.0 dB: 100.0 % of 1 test point reaches STIr >= 0.00 (now 100.0 %)\n");
    for (const char* target : {"-0:-0", "-0.0:-0e5", "-.0:-0.000"}) {
        SCOPED_TRACE(target);
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(
            level_change_output(
                parse_cli_options({"--target", target, "--change", "noise", "--format", "json", POINT_A}))
                .text);
        // Compared as text: as numbers -0.0 and 0.0 are equal, and the test would pass with the
        // sign still there.
        EXPECT_EQ(json["target_stir"].dump(), "0.0");
        EXPECT_EQ(json["target_percent"].dump(), "0.0");
    }
}

// With --format csv or json the sweep is the table alone, and its line for
// offset 0 carries the very figures of the JSON summary of the same run.
TEST(LevelChangeOutput, CsvAndJsonOfTheSweepAndTheTarget) {
    const std::vector<std::string> files = {std::string(KORAX_TEST_DATA_DIR) + "/cli/point_a.csv",
                                            std::string(KORAX_TEST_DATA_DIR) + "/cli/point_m.csv"};
    // Takes the options by value so that it can append both files; every run below thus reads the
    // same input.
    auto args = [&](std::vector<std::string> options) {
        options.insert(options.end(), files.begin(), files.end());
        return parse_cli_options(options);
    };
    const std::string csv = level_change_output(args({"--sweep", "noise", "-1:0:1", "--format", "csv"})).text;
    const std::string header =
        "offset_db,all_mean,all_min,all_share_050,all_band,best90_mean,best90_min,best90_share_050,best90_"
        "band\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    // The header and one line each for -1 and 0 dB; a report before the table or a line after it
    // would change the count.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);

    const nlohmann::ordered_json sweep = nlohmann::ordered_json::parse(
        level_change_output(args({"--sweep", "noise", "-1:0:1", "--format", "json"})).text);
    ASSERT_EQ(sweep["sweep"].size(), 2u);
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they were written, while plain json would sort them. The
    // order expected is that of the CSV columns.
    for (const auto& [key, value] : sweep["sweep"][1].items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"offset_db", "all_mean", "all_min", "all_share_050", "all_band",
                                        "best90_mean", "best90_min", "best90_share_050", "best90_band"}));

    const CliOptions plain_json = args({"--format", "json"});
    const AnalyzedRun run = batch_analysis(plain_json);
    const nlohmann::json summary =
        nlohmann::json::parse(batch_output(run, batch_report(run, plain_json), plain_json))["summary"];
    // Offsets rise from FROM, so index 1 of -1:0:1 is offset 0, the unchanged levels.
    const nlohmann::ordered_json& at_zero = sweep["sweep"][1];
    EXPECT_EQ(at_zero["offset_db"].get<double>(), 0.0);
    for (const char* set : {"all", "best90"}) {
        SCOPED_TRACE(set);
        const std::string prefix = std::string(set) + "_";
        // Exact equality on purpose: a figure rounded differently on the two paths would fail
        // here.
        EXPECT_EQ(at_zero[prefix + "mean"].get<double>(), summary[set]["STIr"]["mean"].get<double>());
        EXPECT_EQ(at_zero[prefix + "min"].get<double>(), summary[set]["STIr"]["min"].get<double>());
        EXPECT_EQ(at_zero[prefix + "share_050"].get<double>(),
                  summary[set]["shares_percent"]["0.50"].get<double>());
        EXPECT_EQ(at_zero[prefix + "band"], summary[set]["band_of_mean"]);
    }

    const nlohmann::json target = nlohmann::json::parse(
        level_change_output(args({"--target", "0.5:100", "--change", "noise", "--format", "json"})).text);
    EXPECT_EQ(target["change"], "noise");
    EXPECT_EQ(target["testpoints"], 2);
    // 100 % of two test points means that both have to reach 0.5; as measured neither does, hence
    // the 0.0 below.
    EXPECT_EQ(target["reached"], true);
    EXPECT_EQ(target["now_percent"].get<double>(), 0.0);
}

}  // namespace
}  // namespace korax
