// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Acceptance rules and the verdict on them. A rule is
//   [all.|best90.]STAT OP VALUE
// with STAT one of mean, min, max, sd, mean-sd or share(X) (percent of the
// set's test points with STIr >= X), OP one of >=, >, <= or <, and the set all
// unless named: "mean>=0.50", "best90.min>=0.45", "share(0.45)>=90". Numbers
// are written as in the measurement files; blanks around the parts are allowed.
//
// Each rule is judged on its value as the report prints it (STIr figures to
// STIR_DECIMALS, shares to SHARE_DECIMALS, ties to even), so that a reader can
// check the verdict against the printed numbers: a mean of 0.49951 is printed
// 0.500 and meets mean>=0.50. mean-sd is the printed mean minus the printed SD.
// A value that cannot be known (no test point, a test point without STIr)
// meets no rule.
//
// A test point with an empty field is analysed as no value there, which raises
// its STIr: while a set that a rule judges holds one, the verdict is INCOMPLETE
// rather than PASS (a failing rule still makes it FAIL), unless asked to judge
// such test points as analysed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/analysis.h"
#include "model/analyzed_run.h"
#include "report/summary_report.h"

namespace korax {

enum class AcceptanceSet { all, best90 };
enum class RuleStatistic { mean, min, max, sd, mean_minus_sd, share };
enum class RuleOperator { at_least, above, at_most, below };  // >=, >, <=, <

struct AcceptanceRule {
    AcceptanceSet set = AcceptanceSet::all;
    RuleStatistic statistic = RuleStatistic::mean;
    double share_threshold = 0.0;  // X of share(X), an STIr from 0 to 1
    RuleOperator op = RuleOperator::at_least;
    double value = 0.0;
    // The rule without its set, the numbers as written: "share(0.45)>=90".
    std::string text;
};

// A text that is not a rule; what() is one line for the user that quotes it.
class AcceptanceRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws AcceptanceRuleError for a text that is not a rule.
AcceptanceRule parse_acceptance_rule(std::string_view text);

// "all" or "best90", as the report's exports name the two sets.
std::string_view acceptance_set_name(AcceptanceSet set);

// One rule judged on one set of test points.
struct RuleOutcome {
    std::string rule;      // AcceptanceRule::text
    std::string set;       // acceptance_set_name()
    std::string value;     // the judged value as printed: "0.500", "92.3", "nan"
    double printed = 0.0;  // the value of that text; NaN for "nan"
    bool met = false;
};

// Where a test point with an empty field lies: its file and the line of its
// first empty field.
struct TestPointPlace {
    std::string path;
    std::uint64_t line = 0;
};

// The test points of the judged sets that have an empty field: the sets of all
// rules together, so that a test point outside the best 90 % counts only for a
// rule on all test points.
struct IncompleteTestPoints {
    std::size_t count = 0;
    std::vector<TestPointPlace> first;  // the first INCOMPLETE_PLACES of them, in run order
};
inline constexpr std::size_t INCOMPLETE_PLACES = 3;

// What the rules came to on the whole run or on one file.
struct Judgement {
    std::vector<RuleOutcome> rules;  // in the order given
    IncompleteTestPoints incomplete;
    bool incomplete_judged = false;  // its incomplete test points judged as analysed, as asked
    // Every rule met, and no incomplete test point judged unless asked.
    bool pass = false;
};

struct FileVerdict : Judgement {
    std::string path;
};

struct Verdict : Judgement {            // judged on the whole run
    std::vector<FileVerdict> per_file;  // each file on its own, in selection order
};

// What the rules of one run or one file are judged on: the report's statistics
// of both sets and the STIr values of each set (in any order; read only by a
// share(X) whose X is not one of THRESHOLDS).
struct AcceptanceSubject {
    const SummaryStats& stats;
    std::span<const double> all_stir;
    std::span<const double> best90_stir;
};

// The outcome of each rule, in the order given.
std::vector<RuleOutcome> judge_rules(std::span<const AcceptanceRule> rules, const AcceptanceSubject& subject);

// Every rule met; true for no rule.
bool all_met(std::span<const RuleOutcome> outcomes);

struct JudgeOptions {
    bool per_file = true;           // each file's verdict too; else Verdict::per_file stays empty
    bool judge_incomplete = false;  // test points with an empty field judged as analysed
};

// The verdict of a whole run, and of each of its files. `run.empty_fields` must
// list every empty field of the run; the statistics are those of
// summary_stats() on report_threads.
Verdict judge_run(std::span<const AcceptanceRule> rules, const AnalyzedRun& run,
                  const JudgeOptions& options = {});

// The line of every verdict that says how its rules were judged.
inline constexpr std::string_view JUDGED_ON_PRINTED_VALUES =
    "Rules are judged on the values as printed: STIr to three decimals, shares to one.";

// The block the text report ends with: "Acceptance:", the line that says how
// rules are judged, one line per rule, the incomplete_note() if any, and
// "Verdict: " with verdict_text() as the last line; with `per_file`, each
// file's rules and verdict before the whole run's.
std::vector<ReportLine> acceptance_lines(const Verdict& verdict, bool per_file);

// "PASS", "FAIL" or "INCOMPLETE" (no rule failed, but an incomplete test point
// was judged).
std::string_view verdict_word(const Judgement& judgement);

// verdict_word(), and when incomplete test points were judged as analysed, that
// choice: "PASS (incomplete test points judged as analysed)".
std::string verdict_text(const Judgement& judgement);

// "Incomplete: 2 of the test points judged have an empty field, analysed as no
// value: hall.csv:12, hall.csv:40"; empty when every judged test point is complete.
std::string incomplete_note(const Judgement& judgement);

}  // namespace korax
