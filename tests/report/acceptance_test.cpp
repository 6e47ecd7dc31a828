// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/acceptance.h"
#include "report/results_json.h"

namespace korax {
namespace {

// Checks the parser for acceptance rules, the judging of a run's statistics against those rules,
// and the verdict in text and JSON. Rule strings go through parse_acceptance_rule; the parsed
// rules meet either hand-built statistics in judge_rules or a small two-file run in judge_run, and
// the resulting verdict goes on to acceptance_lines or results_json. The expected figures depend
// on values being rounded to their printed form before the comparison, so a changed fixture value
// shifts expectations in several tests at once. Helpers flatten outcomes and report lines to plain
// strings, so that a mismatch shows the whole block.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Each text is parsed and compared field by field. Rules without a prefix must come out as the set
// all, and statistics other than share keep a share_threshold of 0.
TEST(AcceptanceRule, GoodRules) {
    struct Case {
        const char* text;
        AcceptanceSet set;
        RuleStatistic statistic;
        double threshold;
        RuleOperator op;
        double value;
        // The rule's text as reports show it: without the set prefix and the blanks, but with the
        // numbers as typed. So "share( .45 ) < 1e1" becomes "share(.45)<1e1", not
        // "share(0.45)<10".
        const char* shown;
    };
    using S = RuleStatistic;
    using O = RuleOperator;
    const AcceptanceSet all = AcceptanceSet::all, best = AcceptanceSet::best90;
    // The negative value in "mean-sd>=-0.05" checks that the parser tells three minus signs apart
    // by place: one inside the statistic's name, one as the sign of the number. The thresholds 0
    // and 1 are the ends of the range allowed for share.
    const Case cases[] = {
        {"mean>=0.50", all, S::mean, 0, O::at_least, 0.5, "mean>=0.50"},
        {"all.max<0.9", all, S::max, 0, O::below, 0.9, "max<0.9"},
        {"best90.min>=0.45", best, S::min, 0, O::at_least, 0.45, "min>=0.45"},
        {"sd<=0.05", all, S::sd, 0, O::at_most, 0.05, "sd<=0.05"},
        {"mean-sd>0.4", all, S::mean_minus_sd, 0, O::above, 0.4, "mean-sd>0.4"},
        {"mean-sd>=-0.05", all, S::mean_minus_sd, 0, O::at_least, -0.05, "mean-sd>=-0.05"},
        {"share(0.45)>=90", all, S::share, 0.45, O::at_least, 90, "share(0.45)>=90"},
        {"best90.share(0.6)>50.5", best, S::share, 0.6, O::above, 50.5, "share(0.6)>50.5"},
        {"share(0)>=100", all, S::share, 0, O::at_least, 100, "share(0)>=100"},
        {"share(1)<=0", all, S::share, 1, O::at_most, 0, "share(1)<=0"},
        // Blanks around the parts, and the numbers of the measurement files.
        {"  best90.mean >= 0.5\t", best, S::mean, 0, O::at_least, 0.5, "mean>=0.5"},
        {"share( .45 ) < 1e1", all, S::share, 0.45, O::below, 10, "share(.45)<1e1"},
        {"best90. share (0.5)>=1", best, S::share, 0.5, O::at_least, 1, "share(0.5)>=1"},
        {"mean>=+0.5", all, S::mean, 0, O::at_least, 0.5, "mean>=+0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AcceptanceRule rule = parse_acceptance_rule(c.text);
        EXPECT_EQ(rule.set, c.set);
        EXPECT_EQ(rule.statistic, c.statistic);
        // Exact comparison of doubles is right here: the parser must give the double nearest to
        // the decimal text, which is also what the compiler gives for the literal in the table.
        EXPECT_EQ(rule.share_threshold, c.threshold);
        EXPECT_EQ(rule.op, c.op);
        EXPECT_EQ(rule.value, c.value);
        EXPECT_EQ(rule.text, c.shown);
    }
}

// The order of the parser's checks decides which reason a text with several faults gets. In
// "best90.0.5<=mean" the set is accepted first, and only then does the rest fail for not beginning
// with a statistic.
TEST(AcceptanceRule, BadRulesAreNamedWithTheReason) {
    // The full grammar is quoted only for a text that is empty or all blanks; other texts get the
    // reason that fits the place where reading stopped.
    const std::string grammar =
        "a rule is [all.|best90.]STAT OP VALUE, STAT one of mean, min, max, sd, "
        "mean-sd or share(X), OP one of >=, >, <= or <";
    const std::string statistic = "the statistic must be mean, min, max, sd, mean-sd or share(X)";
    const std::string form = "a rule reads STAT OP VALUE, such as mean>=0.50";
    // Built from form, as the message for a misplaced word is too, so a change of that wording in
    // the parser needs one edit here.
    const std::string first = form + ", and begins with its statistic";
    const std::string comparison = "the comparison must be >=, >, <= or <";
    const std::string value = "the value after the comparison must be a number";
    const std::string set = "the set must be all or best90";
    const std::string parentheses = "share needs an STIr in parentheses: share(0.45)";
    const std::string threshold = "the X of share(X) must be an STIr from 0 to 1";
    // Pairs of rule text and reason. Near neighbours pin the borders between reasons: "mean>=inf"
    // is no number, while "mean>=1e999" is a number beyond the range of a double; "share(1.5)" has
    // its parentheses but a bad threshold, while "share0.45)" lacks the opening one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", grammar},
        {"  ", grammar},
        {"average>=0.5", "unknown statistic \"average\": " + statistic},
        {"Mean>=0.5", "unknown statistic \"Mean\": " + statistic},
        {"best90mean>=0.5", "unknown statistic \"best90mean\": " + statistic},
        {"mean-sdx>=0.5", "unknown statistic \"mean-sdx\": " + statistic},
        {"all.avg>=0.5", "unknown statistic \"avg\": " + statistic},
        {">=0.5", first},
        {"0.5<=mean", first},
        {"best90.0.5<=mean", first},
        {"-mean>=0.5", first},
        // A statistic followed by what is no comparison; a word with a point after
        // it that begins with a statistic is no set.
        {"mean.5>=0", "\".5\" stands between mean and the comparison: " + form},
        {"mean x >= 0.5", "\"x\" stands between mean and the comparison: " + form},
        {"share(0.45)90>=1", "\"90\" stands between share(0.45) and the comparison: " + form},
        {"share0.45)>=1", parentheses},
        {"best10.mean>=0.5", set},
        {"ALL.mean>=0.5", set},
        {"best90.best90.mean>=0.5", set},
        {"mean", comparison},
        {"mean=>0.5", comparison},
        {"mean==0.5", comparison},
        {"mean=0.5", comparison},
        {"mean!=0.5", comparison},
        {"mean 0.5", comparison},
        {"mean>=", value},
        {"mean>=>0.5", value},
        {"mean>=0,5", value},
        {"mean>=nan", value},
        {"mean>=inf", value},
        {"mean>=1e999", "the value after the comparison is out of range (beyond about 1.8e308)"},
        {"mean>=1e309", "the value after the comparison is out of range (beyond about 1.8e308)"},
        {"share(0.45)<-1e309", "the value after the comparison is out of range (beyond about 1.8e308)"},
        {"mean>=0.5 and more", value},
        {"min>=0.45,max<1", value},
        {"share>=90", parentheses},
        {"share(0.45>=90", parentheses},
        {"share(1.5)>=90", threshold},
        {"share(-0.1)>=90", threshold},
        {"share()>=90", threshold},
        {"share(x)>=90", threshold},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        // A text that parses without an exception reaches ADD_FAILURE, which records the failure
        // and lets the loop go on to the remaining cases. An exception of another type is not
        // caught here and ends the test.
        try {
            parse_acceptance_rule(text);
            ADD_FAILURE() << "taken as a rule";
        } catch (const AcceptanceRuleError& e) {
            EXPECT_EQ(e.what(), "\"" + text + "\" is not a rule: " + reason);
        }
    }
}

// A rule is quoted with its control characters and bytes outside UTF-8 as
// \xHH, wherever the message is shown; other non-ASCII text as typed.
TEST(AcceptanceRule, BadRulesAreQuotedOnOneLine) {
    // The literal with the sign \xe2\x89\xa5 is split before "0.5" because a hex escape takes in
    // every hex digit that follows; unsplit, the 0 would join \xa5. Those three bytes are valid
    // UTF-8 and stay as typed, whereas the lone \xa0 is not and is shown as \xA0. The carriage
    // return is not trimmed as a blank, unlike the tab among the good rules.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mean>=0.5\r", "\"mean>=0.5\\x0D\" is not a rule: the value after the comparison must be a number"},
        {"mean>=0.5\nmin>=0.4",
         "\"mean>=0.5\\x0Amin>=0.4\" is not a rule: the value after the comparison must be a number"},
        {"\x1b[31mmean>=0.5",
         "\"\\x1B[31mmean>=0.5\" is not a rule: a rule reads STAT OP VALUE, such as mean>=0.50, and "
         "begins with its statistic"},
        {"mean\xe2\x89\xa5"
         "0.5",
         "\"mean\xe2\x89\xa5"
         "0.5\" is not a rule: the comparison must be >=, >, <= or <"},
        {"mean>=0.5\xa0",
         "\"mean>=0.5\\xA0\" is not a rule: the value after the comparison must be a number"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        try {
            parse_acceptance_rule(text);
            ADD_FAILURE() << "taken as a rule";
        } catch (const AcceptanceRuleError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Statistics of both sets as the report would hold them, of `n` test points.
SetStats stats_of(std::size_t n, double mean, double sd = 0.05) {
    // The fields are set independently of one another and need not describe a possible sample.
    // That is enough where the judging takes its numbers from the statistics and not from a list
    // of STIr values.
    SetStats s;
    s.n = n;
    s.st_mean = mean;
    s.st_sd = sd;
    s.st_min = mean - 0.1;
    s.st_max = mean + 0.1;
    // One share for each threshold of the report, in ascending order: the cases below reach
    // share[1] through share(0.45) and share[2] through share(0.50).
    s.share = {100.0, 90.0, 50.0};
    return s;
}

// Keeps the order of the texts, on which the tests rely when they match outcomes to rules by
// index. A text that does not parse throws out of here and fails the calling test.
std::vector<AcceptanceRule> rules_of(const std::vector<std::string>& texts) {
    std::vector<AcceptanceRule> rules;
    for (const std::string& t : texts) rules.push_back(parse_acceptance_rule(t));
    return rules;
}

// Each rule sees the number the report prints, rounded from the exact binary
// value with ties to even, not the number the report was computed from.
TEST(AcceptanceJudging, RulesAreJudgedOnThePrintedValue) {
    struct Case {
        const char* name;
        SetStats all;
        const char* rule;
        const char* printed;
        bool met;
    };
    // Takes the statistics by value, so the change applies to a copy and one field can be altered
    // inside the table's initializer. The second parameter is auto because each lambda passed in
    // has a type of its own.
    const auto with = [](SetStats s, auto change) {
        change(s);
        return s;
    };
    // Values sit just beside a rounding border, so judging the unrounded number would give the
    // other answer: 0.49951 is below 0.5 but prints as 0.500 and meets mean>=0.50. 0.0625 and
    // 12.25 are exact in binary, hence true ties, and go to the even digit: 0.062 and 12.2. For
    // mean-sd each figure is rounded first: 0.512 - 0.034 = 0.478, while the unrounded difference
    // 0.47898 would print as 0.479.
    const Case cases[] = {
        {"mean below 0.5, printed 0.500", stats_of(10, 0.49951), "mean>=0.50", "0.500", true},
        {"mean printed 0.499", stats_of(10, 0.4994999), "mean>=0.50", "0.499", false},
        {"mean below 0.5 is not below as printed", stats_of(10, 0.49951), "mean<0.5", "0.500", false},
        {"a tie rounds to even", stats_of(10, 0.0625), "mean>=0.0625", "0.062", false},
        {"a tie rounds to even, the other side", stats_of(10, 0.0625), "mean<=0.062", "0.062", true},
        {"min printed 0.450", with(stats_of(10, 0.5), [](SetStats& s) { s.st_min = 0.44951; }), "min>=0.45",
         "0.450", true},
        {"max printed 0.800", with(stats_of(10, 0.5), [](SetStats& s) { s.st_max = 0.80049; }), "max>0.8",
         "0.800", false},
        {"sd printed 0.050", stats_of(10, 0.5, 0.05049), "sd<=0.05", "0.050", true},
        {"share printed 90.0", with(stats_of(10, 0.5), [](SetStats& s) { s.share[1] = 89.96; }),
         "share(0.45)>=90", "90.0", true},
        {"share printed 89.9", with(stats_of(10, 0.5), [](SetStats& s) { s.share[1] = 89.94; }),
         "share(0.45)>=90", "89.9", false},
        {"share tie to even", with(stats_of(10, 0.5), [](SetStats& s) { s.share[2] = 12.25; }),
         "share(0.50)>=12.25", "12.2", false},
        // 0.3 - 0.1 is 0.19999999999999998 in doubles; the printed figures differ by 0.200.
        {"mean-sd of the printed figures", stats_of(10, 0.3, 0.1), "mean-sd>=0.2", "0.200", true},
        {"mean-sd of rounded figures", stats_of(10, 0.51249, 0.03351), "mean-sd>=0.478", "0.478", true},
        {"mean-sd below zero", stats_of(10, 0.1, 0.2), "mean-sd<0", "-0.100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sets get the same statistics, since only the rounding is under test.
        const SummaryStats stats{c.all, c.all};
        const std::vector<AcceptanceRule> rules = rules_of({c.rule});
        // The two empty lists are the STIr values of the sets. They can stay empty because the
        // share rules above use only thresholds that the report already holds; a case with another
        // threshold would need values to count.
        const std::vector<RuleOutcome> outcomes = judge_rules(rules, {stats, {}, {}});
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].value, c.printed);
        EXPECT_EQ(outcomes[0].met, c.met);
    }
}

// No test point, or one without STIr: the values are unknown and meet no rule,
// whichever way the rule compares.
TEST(AcceptanceJudging, UnknownValuesMeetNoRule) {
    SetStats unknown = stats_of(3, NaN, NaN);
    unknown.st_min = unknown.st_max = NaN;
    unknown.share.fill(NaN);
    SetStats empty = unknown;
    empty.n = 0;
    // Used for share(0.55), which is not one of the report's thresholds and is therefore counted
    // from these values. The single NaN must make the whole share unknown; counting only the known
    // values would give 50 %, and counting over all three 33.3 %.
    const std::vector<double> stir = {0.5, NaN, 0.6};
    // Rules come with opposite comparisons, mean>=0.5 beside mean<0.5, and with bounds that every
    // real STIr or share would meet, such as min<=1 and share(0.45)>=0. If one of them is met, an
    // unknown value has been treated as a number.
    const std::vector<AcceptanceRule> rules = rules_of({"mean>=0.5", "mean<0.5", "min<=1", "max>0", "sd>=0",
                                                        "mean-sd<1", "share(0.45)>=0", "share(0.55)<=100"});
    for (const SetStats& s : {unknown, empty}) {
        SCOPED_TRACE(s.n);
        const SummaryStats stats{s, s};
        // The list has to agree with n: no values for the empty set, three for the set that holds
        // a test point without STIr.
        const std::vector<double> values = s.n == 0 ? std::vector<double>{} : stir;
        for (const RuleOutcome& o : judge_rules(rules, {stats, values, values})) {
            SCOPED_TRACE(o.rule);
            // An unknown value has a printed form as well: the text "nan" together with a NaN
            // number. Comparisons with NaN are false in C++ except for !=, so isnan is needed to
            // check the number.
            EXPECT_EQ(o.value, "nan");
            EXPECT_TRUE(std::isnan(o.printed));
            EXPECT_FALSE(o.met);
        }
    }
}

// A share at one of the report's thresholds is the report's own number; at any
// other threshold it is counted from the set's STIr values in the same way.
TEST(AcceptanceJudging, SharesAtAndBesideTheReportsThresholds) {
    SetStats all = stats_of(8, 0.5);
    // The middle share differs on purpose from what the list below would give: six of the eight
    // values reach 0.45, which is 75 %, not 87.5 %. The expected "87.5" thus proves that the
    // report's number is used and not a new count.
    all.share = {100.0, 87.5, 62.5};
    SetStats best = stats_of(7, 0.52);
    best.share = {100.0, 100.0, 71.42857142857143};
    const SummaryStats stats{all, best};
    // A value equal to the threshold counts. For share(0.6) the values 0.6, 0.61 and 0.7 give 3/8
    // = 37.5 %; for share(0.605) only two remain, and 25.0 does not meet >25.
    const std::vector<double> all_stir = {0.41, 0.44, 0.45, 0.5, 0.5, 0.6, 0.61, 0.7};
    // The seven best of the values above, without 0.41, in descending order. For share(0.6) they
    // give 3/7, printed as 42.9, where the full set would give 37.5; this shows that a best90 rule
    // counts from its own list.
    const std::vector<double> best_stir = {0.7, 0.61, 0.6, 0.5, 0.5, 0.45, 0.44};
    const std::vector<AcceptanceRule> rules =
        rules_of({"share(0.45)>=90", "share(0.6)>=37.5", "share(0.605)>25", "best90.share(0.5)>=71.4",
                  "best90.share(0.6)>=50", "share(0.4)>=100", "share(0)>=100", "share(1)>0"});
    const std::vector<RuleOutcome> outcomes = judge_rules(rules, {stats, all_stir, best_stir});
    const std::vector<std::pair<std::string, bool>> expected = {
        {"87.5", false}, {"37.5", true},  {"25.0", false}, {"71.4", true},
        {"42.9", false}, {"100.0", true}, {"100.0", true}, {"0.0", false},
    };
    // Stops the test on a wrong count, because the loop below indexes outcomes by the positions in
    // expected.
    ASSERT_EQ(outcomes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(outcomes[i].rule);
        EXPECT_EQ(outcomes[i].set, rules[i].set == AcceptanceSet::best90 ? "best90" : "all");
        EXPECT_EQ(outcomes[i].value, expected[i].first);
        EXPECT_EQ(outcomes[i].met, expected[i].second);
    }
}

// Sets STIr alone; the remaining fields keep their defaults, as the statistics judged here are
// those of STIr.
TestPointResult with_stir(double stir) {
    TestPointResult r;
    r.STIr = stir;
    return r;
}

// Two files: "a.csv" with a mean of 0.49995 (printed 0.500), "b.csv" with one
// poor position among ten; the best 90 % of the twelve drop that one.
struct TwoFiles : AnalyzedRun {
    TwoFiles() {
        files = {"a.csv", "b.csv"};
        for (double v : {0.4999, 0.5}) results.push_back(with_stir(v));
        results.push_back(with_stir(0.3));
        for (int i = 0; i < 9; ++i) results.push_back(with_stir(0.56));
        origins.add_file({1, 8});
        origins.add_file({1, 8, 15, 22, 29, 36, 43, 50, 57, 64});
    }
    // Judges anew at each call from the current state of the run, so a test may fill empty_fields
    // after construction and before asking for the verdict.
    Verdict verdict(const std::vector<std::string>& rules, bool per_file = true,
                    bool judge_incomplete = false) const {
        return judge_run(rules_of(rules), *this,
                         {.per_file = per_file, .judge_incomplete = judge_incomplete});
    }
};

// Puts rule, set, printed value and result on one line, such as "mean>=0.50 all 0.528 met", so
// that a single comparison covers the outcomes and their order.
std::vector<std::string> shown(const std::vector<RuleOutcome>& outcomes) {
    std::vector<std::string> out;
    for (const RuleOutcome& o : outcomes)
        out.push_back(o.rule + " " + o.set + " " + o.value + (o.met ? " met" : " not met"));
    return out;
}

// The same rules are applied to the run as a whole and to each file on its own, where the best 90
// % are chosen anew from that file's test points.
TEST(AcceptanceJudging, RunAndFilesAreJudgedApart) {
    const TwoFiles run;
    const Verdict v =
        run.verdict({"mean>=0.50", "min>=0.45", "best90.min>=0.50", "share(0.55)>=90", "sd<0.1"});
    // The mean is 6.3399/12 = 0.5283. The best 90 % keep 11 of the 12 values, so their minimum is
    // 0.4999, printed as 0.500 and enough for >=0.50. Nine of twelve reach 0.55, hence 75.0. The
    // standard deviation divides by n and gives 0.072; division by n - 1 would print 0.076.
    EXPECT_EQ(shown(v.rules), (std::vector<std::string>{
                                  "mean>=0.50 all 0.528 met",
                                  "min>=0.45 all 0.300 not met",
                                  "min>=0.50 best90 0.500 met",
                                  "share(0.55)>=90 all 75.0 not met",
                                  "sd<0.1 all 0.072 met",
                              }));
    EXPECT_FALSE(v.pass);
    ASSERT_EQ(v.per_file.size(), 2u);
    EXPECT_EQ(v.per_file[0].path, "a.csv");
    // The deviation of 0.4999 and 0.5 from their mean is 0.00005, which prints as 0.000. Only the
    // share rule fails this file, as neither value reaches 0.55.
    EXPECT_EQ(shown(v.per_file[0].rules), (std::vector<std::string>{
                                              "mean>=0.50 all 0.500 met",
                                              "min>=0.45 all 0.500 met",
                                              "min>=0.50 best90 0.500 met",
                                              "share(0.55)>=90 all 0.0 not met",
                                              "sd<0.1 all 0.000 met",
                                          }));
    EXPECT_FALSE(v.per_file[0].pass);
    EXPECT_EQ(v.per_file[1].path, "b.csv");
    // Nine values of 0.56 and one of 0.3 give 5.34/10 = 0.534 and a standard deviation of 0.26 *
    // sqrt(0.1 * 0.9) = 0.078. The best nine leave out 0.3, so the best90 minimum is 0.560
    // although the minimum of all is 0.300.
    EXPECT_EQ(shown(v.per_file[1].rules), (std::vector<std::string>{
                                              "mean>=0.50 all 0.534 met",
                                              "min>=0.45 all 0.300 not met",
                                              "min>=0.50 best90 0.560 met",
                                              "share(0.55)>=90 all 90.0 met",
                                              "sd<0.1 all 0.078 met",
                                          }));
    EXPECT_FALSE(v.per_file[1].pass);

    // With per_file off the list of file verdicts stays empty, even though the run has two files.
    const Verdict passed = run.verdict({"mean>=0.50", "best90.min>=0.50"}, false);
    EXPECT_TRUE(passed.pass);
    EXPECT_TRUE(passed.per_file.empty());
    EXPECT_TRUE(run.verdict({}).pass);  // nothing asked, nothing failed
}

// Marks an underlined line with a leading "_", so that headings and plain lines can be compared as
// strings in one list.
std::vector<std::string> texts(const std::vector<ReportLine>& lines) {
    std::vector<std::string> out;
    for (const ReportLine& line : lines) out.push_back((line.underlined ? "_" : "") + line.text);
    return out;
}

// One verdict is rendered twice. The flag of acceptance_lines decides whether the blocks of the
// files come before that of the whole run; the run's own lines and its verdict are the same in
// both.
TEST(AcceptanceText, TheBlockEndsInTheRunsVerdict) {
    const TwoFiles run;
    const Verdict v = run.verdict({"mean>=0.50", "best90.share(0.55)>=90", "mean-sd>=0.45"});
    // The rule and set columns are as wide as their longest entry, and the values are aligned at
    // their right end. For the best90 share, 9 of the 11 kept test points reach 0.55, which is
    // 81.8 %.
    EXPECT_EQ(texts(acceptance_lines(v, false)),
              (std::vector<std::string>{
                  "_Acceptance:",
                  "Rules are judged on the values as printed: STIr to three decimals, shares to one.",
                  "  mean>=0.50       all     0.528  met",
                  "  share(0.55)>=90  best90   81.8  not met",
                  "  mean-sd>=0.45    all     0.456  met",
                  "Verdict: FAIL",
              }));
    // The final verdict comes from the rules applied to all test points together: b.csv passes
    // with 9 of its best 9 at or above 0.55, yet the run fails with 81.8.
    EXPECT_EQ(texts(acceptance_lines(v, true)),
              (std::vector<std::string>{
                  "_Acceptance:",
                  "Rules are judged on the values as printed: STIr to three decimals, shares to one.",
                  "_File 1 of 2: a.csv",
                  "  mean>=0.50       all     0.500  met",
                  "  share(0.55)>=90  best90    0.0  not met",
                  "  mean-sd>=0.45    all     0.500  met",
                  "  Verdict for this file: FAIL",
                  "_File 2 of 2: b.csv",
                  "  mean>=0.50       all     0.534  met",
                  "  share(0.55)>=90  best90  100.0  met",
                  "  mean-sd>=0.45    all     0.456  met",
                  "  Verdict for this file: PASS",
                  "_All files:",
                  "  mean>=0.50       all     0.528  met",
                  "  share(0.55)>=90  best90   81.8  not met",
                  "  mean-sd>=0.45    all     0.456  met",
                  "Verdict: FAIL",
              }));
}

// A test point with an empty field, analysed as no value there, keeps a PASS
// back while a judged set holds it; a failing rule stays FAIL, and the choice to
// judge it as analysed gives the verdict of the rules, saying so.
TEST(AcceptanceIncomplete, AnEmptyFieldInAJudgedSetIsNoPass) {
    // A case gives the rules and empty fields to judge, then the closing lines of the run's block
    // and one verdict word per file. The word carries no remark: a file judged as analysed is
    // plain "PASS" here, while the run's line adds the remark in parentheses.
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        std::vector<EmptyFieldOrigin> empty;  // in run order
        bool judge_incomplete;
        std::vector<std::string> run_lines;  // after the rules' lines
        std::vector<std::string> file_verdicts;
    };
    // Test point 2 (b.csv, line 1, STIr 0.3) is the one the best 90 % leave out.
    const EmptyFieldOrigin outside_best{.test_point = 2, .band = 1, .line = 2, .field = "SPL"};
    // This test point has STIr 0.56 and is kept by the best 90 % of the run and of b.csv alike, so
    // it counts under rules on either set.
    const EmptyFieldOrigin in_best{.test_point = 3, .band = 0, .line = 8, .field = "mti_raw"};
    const std::string one_in_b =
        "Incomplete: 1 of the test points judged has an empty field, analysed as no value: ";
    // Which sets the rules name decides whether an empty field matters. Test point 2 is dropped
    // from the best 11 of the run and from the best 9 of b.csv, so best90.min alone gives PASS;
    // adding a rule on all brings it in and gives INCOMPLETE. In the last case five fields belong
    // to four test points: test point 0 counts once and is named by its first line, 3, and the
    // fourth test point is only hinted at by "...".
    const Case cases[] = {
        {"all complete", {"mean>=0.50"}, {}, false, {"Verdict: PASS"}, {"PASS", "PASS"}},
        {"all complete, the choice changes nothing",
         {"mean>=0.50"},
         {},
         true,
         {"Verdict: PASS"},
         {"PASS", "PASS"}},
        {"one in the judged set",
         {"mean>=0.50", "best90.min>=0.50"},
         {in_best},
         false,
         {one_in_b + "b.csv:8", "Verdict: INCOMPLETE"},
         {"PASS", "INCOMPLETE"}},
        {"one outside the best 90 %, judged by a best90 rule alone",
         {"best90.min>=0.50"},
         {outside_best},
         false,
         {"Verdict: PASS"},
         {"PASS", "PASS"}},
        {"the same test point judged by a rule on all",
         {"best90.min>=0.50", "mean>=0.50"},
         {outside_best},
         false,
         {one_in_b + "b.csv:2", "Verdict: INCOMPLETE"},
         {"PASS", "INCOMPLETE"}},
        {"a failing rule stays FAIL",
         {"min>=0.45"},
         {in_best},
         false,
         {one_in_b + "b.csv:8", "Verdict: FAIL"},
         {"PASS", "FAIL"}},
        {"judged as analysed, as asked",
         {"mean>=0.50"},
         {in_best},
         true,
         {one_in_b + "b.csv:8", "Verdict: PASS (incomplete test points judged as analysed)"},
         {"PASS", "PASS"}},
        {"counted once a test point, the first three named",
         {"mean>=0.50"},
         {{.test_point = 0, .band = 2, .line = 3, .field = "SPL"},
          {.test_point = 0, .band = 3, .line = 4, .field = "SPL"},
          {.test_point = 1, .band = 6, .line = 14, .field = "mti_raw"},
          in_best,
          {.test_point = 11, .band = 0, .line = 64, .field = "SPL"}},
         false,
         {"Incomplete: 4 of the test points judged have an empty field, analysed as no value: a.csv:3, "
          "a.csv:14, b.csv:8, ...",
          "Verdict: INCOMPLETE"},
         {"INCOMPLETE", "INCOMPLETE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoFiles run;
        run.empty_fields = c.empty;
        const Verdict v = run.verdict(c.rules, true, c.judge_incomplete);
        const std::vector<std::string> lines = texts(acceptance_lines(v, false));
        // Must come before the subtraction below: stepping back from end() by more elements than
        // the vector holds is undefined behaviour.
        ASSERT_GE(lines.size(), c.run_lines.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.run_lines.size()),
                                           lines.end()),
                  c.run_lines);
        // The 2 stands for the heading and the sentence on printed values, which precede the
        // rules. The sum catches an additional line between the rules and the closing lines, which
        // the comparison of the tail alone would miss.
        EXPECT_EQ(lines.size(), 2 + c.rules.size() + c.run_lines.size()) << "nothing else changes";
        // INCOMPLETE leaves pass false, just as FAIL does; a PASS with the remark on incomplete
        // test points counts as a pass.
        EXPECT_EQ(v.pass, c.run_lines.back().starts_with("Verdict: PASS"));
        std::vector<std::string> words;
        for (const FileVerdict& file : v.per_file) words.emplace_back(verdict_word(file));
        EXPECT_EQ(words, c.file_verdicts);
    }
}

// Each file's incomplete test points before its verdict, in the text and the
// JSON; a run without them keeps its JSON as it was.
TEST(AcceptanceIncomplete, EachFileSaysItsOwn) {
    // The empty field is in b.csv, so the note must appear in that file's block and in the run's,
    // while a.csv gets neither the note nor the remark after its PASS.
    TwoFiles run;
    run.empty_fields = {{.test_point = 3, .band = 0, .line = 8, .field = "mti_raw"}};
    EXPECT_EQ(
        texts(acceptance_lines(run.verdict({"mean>=0.50"}, true, true), true)),
        (std::vector<std::string>{
            "_Acceptance:",
            "Rules are judged on the values as printed: STIr to three decimals, shares to one.",
            "_File 1 of 2: a.csv",
            "  mean>=0.50  all  0.500  met",
            "  Verdict for this file: PASS",
            "_File 2 of 2: b.csv",
            "  mean>=0.50  all  0.534  met",
            "  Incomplete: 1 of the test points judged has an empty field, analysed as no value: b.csv:8",
            "  Verdict for this file: PASS (incomplete test points judged as analysed)",
            "_All files:",
            "  mean>=0.50  all  0.528  met",
            "Incomplete: 1 of the test points judged has an empty field, analysed as no value: b.csv:8",
            "Verdict: PASS (incomplete test points judged as analysed)",
        }));

    using Json = nlohmann::ordered_json;
    const RunSettings settings;
    // Lists the keys in document order, which ordered_json preserves, so the place of "incomplete"
    // directly after "pass" can be checked as well as its presence.
    const auto keys = [](const Json& object) {
        std::vector<std::string> out;
        for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
        return out;
    };
    for (const bool judged : {false, true}) {
        SCOPED_TRACE(judged ? "judged as analysed" : "not judged");
        // The parsed document is a temporary that ends with this statement, so the "verdict" part
        // is copied out; a plain reference to it would dangle.
        const Json verdict = Json::parse(results_json(run.files, run.results, run.origins, settings,
                                                      run.verdict({"mean>=0.50"}, true, judged)))["verdict"];
        // The same object is expected for the run and for b.csv, since the run's only incomplete
        // test point lies in that file. Its "pass" equals the choice made: false if not judged,
        // true if judged as analysed.
        const Json incomplete = {{"test_points", 1},
                                 {"judged_as_analysed", judged},
                                 {"first", Json::array({{{"path", "b.csv"}, {"line", 8}}})}};
        EXPECT_EQ(keys(verdict), (std::vector<std::string>{"pass", "incomplete", "rules", "per_file"}));
        EXPECT_EQ(verdict["pass"], judged);
        EXPECT_EQ(verdict["incomplete"], incomplete);
        EXPECT_EQ(verdict["per_file"][0], Json::parse(R"({"path": "a.csv", "pass": true, "rules":
            [{"rule": "mean>=0.50", "set": "all", "value": 0.5, "pass": true}]})"));
        const Json& b = verdict["per_file"][1];
        EXPECT_EQ(keys(b), (std::vector<std::string>{"path", "pass", "incomplete", "rules"}));
        EXPECT_EQ(b["pass"], judged);
        EXPECT_EQ(b["incomplete"], incomplete);
    }
}

// Values in the JSON are numbers rounded as printed: the mean 0.528325 appears as 0.528, and the
// minimum printed "0.300" as 0.3.
TEST(AcceptanceJson, TheVerdictFollowsPerFile) {
    const TwoFiles run;
    const Verdict v = run.verdict({"mean>=0.50", "min>=0.45"});
    const RunSettings settings;
    const auto document =
        nlohmann::ordered_json::parse(results_json(run.files, run.results, run.origins, settings, v));
    // Has to stop the test when the key is missing: document is const, and operator[] on a const
    // JSON object with an absent key is undefined behaviour.
    ASSERT_TRUE(document.contains("verdict"));
    EXPECT_EQ(std::prev(document.end()).key(), "verdict");
    EXPECT_EQ(document["verdict"], nlohmann::ordered_json::parse(R"({
        "pass": false,
        "rules": [{"rule": "mean>=0.50", "set": "all", "value": 0.528, "pass": true},
                  {"rule": "min>=0.45", "set": "all", "value": 0.3, "pass": false}],
        "per_file": [
            {"path": "a.csv", "pass": true,
             "rules": [{"rule": "mean>=0.50", "set": "all", "value": 0.5, "pass": true},
                       {"rule": "min>=0.45", "set": "all", "value": 0.5, "pass": true}]},
            {"path": "b.csv", "pass": false,
             "rules": [{"rule": "mean>=0.50", "set": "all", "value": 0.534, "pass": true},
                       {"rule": "min>=0.45", "set": "all", "value": 0.3, "pass": false}]}]})"));

    // Without rules the document is the one it always was.
    const std::string plain = results_json(run.files, run.results, run.origins, settings);
    EXPECT_FALSE(nlohmann::ordered_json::parse(plain).contains("verdict"));
}

}  // namespace
}  // namespace korax
