// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/acceptance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "report/number_text.h"
#include "syntax/decimal_number.h"
#include "text/message_text.h"

namespace korax {
namespace {

// Reads acceptance rules from text, judges an analysed run by them and lays the outcome out as
// report lines. parse_acceptance_rule turns one text into a rule. judge_run takes the rules
// through judge_part, once for the whole run and on request once per file, computing fresh
// statistics from that slice of the results. A figure is rounded to its printed text and read back
// before it is compared, so verdict and report cannot disagree. A test point with an empty field
// holds back a pass unless the options accept it. The text functions at the end read a finished
// Judgement or Verdict and decide nothing anew.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::string_view GRAMMAR =
    "a rule is [all.|best90.]STAT OP VALUE, STAT one of mean, min, max, sd, mean-sd or share(X), "
    "OP one of >=, >, <= or <";
constexpr std::string_view FORM = "a rule reads STAT OP VALUE, such as mean>=0.50";
constexpr std::string_view STATISTICS = "mean, min, max, sd, mean-sd or share(X)";

// Does not return, so the code after a failed check may rely on what was checked, such as a
// statistic pointer that is not null.
[[noreturn]] void not_a_rule(std::string_view text, std::string_view reason) {
    throw AcceptanceRuleError("\"" + message_text(text) + "\" is not a rule: " + std::string(reason));
}

struct SetPrefix {
    std::string_view prefix;
    AcceptanceSet set;
};
// The point belongs to the prefix: "all" without it is no set prefix and goes on to the statistic
// lookup.
constexpr std::array<SetPrefix, 2> SET_PREFIXES = {
    {{"all.", AcceptanceSet::all}, {"best90.", AcceptanceSet::best90}}};

struct StatisticName {
    std::string_view name;
    RuleStatistic statistic;
};
// Compared with a whole name, not a beginning, so the order is free here and "mean-sd" is not
// taken for "mean".
constexpr std::array<StatisticName, 6> STATISTIC_NAMES = {{
    {"mean", RuleStatistic::mean},
    {"min", RuleStatistic::min},
    {"max", RuleStatistic::max},
    {"sd", RuleStatistic::sd},
    {"mean-sd", RuleStatistic::mean_minus_sd},
    {"share", RuleStatistic::share},
}};

struct OperatorName {
    std::string_view name;
    RuleOperator op;
};
// The two-character operators first, so that ">=" is not read as ">".
constexpr std::array<OperatorName, 4> OPERATOR_NAMES = {{
    {">=", RuleOperator::at_least},
    {"<=", RuleOperator::at_most},
    {">", RuleOperator::above},
    {"<", RuleOperator::below},
}};

bool is_statistic_char(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_word_char(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// What a misspelt statistic may be made of: "average", "Mean", "mean_sd".
bool is_name_char(char c) { return is_word_char(c) || c == '-' || c == '_'; }

// Length of the leading run of characters that `in` accepts: 0 when the first one fails or the
// text is empty, text.size() when none fails.
std::size_t span_of(std::string_view text, bool (*in)(char)) {
    return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), in) - text.begin());
}

// The statistic that `text` begins with, if any: "mean" of "mean>=0.5" and of
// "mean.5>=0", "share" of "share(0.45)>=90" and of "share0.45)>=90".
const StatisticName* leading_statistic(std::string_view text) {
    // The longest run of small letters and hyphens must equal a name: "mean-sd>=0.4" gives
    // "mean-sd", while "means>=0.4" and "Mean>=0.4" match nothing.
    const std::string_view name = text.substr(0, span_of(text, is_statistic_char));
    const auto* const found = std::find_if(STATISTIC_NAMES.begin(), STATISTIC_NAMES.end(),
                                           [&](const StatisticName& s) { return s.name == name; });
    // The pointer leads into the constant table, so it stays valid after `text` is gone.
    return found == STATISTIC_NAMES.end() ? nullptr : found;
}

// "best.mean>=0.5" names a set that does not exist: a word with a point after
// it, which is no statistic ("mean.5>=0") and no number ("0.5<=mean").
bool names_a_set(std::string_view rest) {
    const std::size_t word = span_of(rest, is_word_char);
    // The size test comes before rest[word], which would otherwise read past the end when the word
    // fills the text. A second prefix is caught here too: "all.best90.mean>=0.5" arrives as
    // "best90.mean>=0.5".
    return word > 0 && word < rest.size() && rest[word] == '.' && is_letter(rest[0]) &&
           leading_statistic(rest) == nullptr;
}

bool is_operator_char(char c) { return c == '<' || c == '>' || c == '=' || c == '!'; }

// A NaN value fails all four comparisons, so a rule on an unknown figure is not met, whichever way
// it points.
bool holds(double value, RuleOperator op, double limit) {
    switch (op) {
    case RuleOperator::at_least:
        return value >= limit;
    case RuleOperator::above:
        return value > limit;
    case RuleOperator::at_most:
        return value <= limit;
    case RuleOperator::below:
        return value < limit;
    }
    // Reached only by a value outside the enumeration, which counts as not met.
    return false;
}

struct Printed {
    std::string text;
    double value = NaN;  // of the text, so that the rule sees exactly what is printed
};

// Rounds by printing: with three decimals 0.4996 becomes "0.500", is read back as 0.5 and meets
// mean>=0.5. Text that is not a number, as for an unknown figure, leaves the value NaN.
Printed printed(double v, int decimals) {
    Printed p{format_fixed(v, 0, decimals)};
    p.value = decimal_value(p.text).value_or(NaN);
    return p;
}

// The printed mean minus the printed SD, worked out in the last printed
// decimal's units so that the difference is exact: 0.512 - 0.034 is 0.478.
Printed mean_minus_sd(const SetStats& s) {
    const Printed mean = printed(s.st_mean, STIR_DECIMALS);
    const Printed sd = printed(s.st_sd, STIR_DECIMALS);
    // std::llround has no defined result for NaN, so an unknown mean or SD must leave here.
    if (std::isnan(mean.value) || std::isnan(sd.value)) return printed(NaN, STIR_DECIMALS);
    const double unit = std::pow(10.0, STIR_DECIMALS);
    // Each product may lie a hair off a whole number, hence the rounding before the subtraction:
    // 512 - 34 = 478, then 478 / 1000. The difference is negative when the SD exceeds the mean.
    const long long difference = std::llround(mean.value * unit) - std::llround(sd.value * unit);
    return printed(static_cast<double>(difference) / unit, STIR_DECIMALS);
}

double share_of(const SetStats& s, std::span<const double> stir, double threshold) {
    // The exact comparison must match the one in needs_stir_values: a threshold found here needs
    // no STIr values, and for any other the caller has to supply them.
    for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
        if (THRESHOLDS[t] == threshold) return s.share[t];
    // As the report's shares: unknown while any test point of the set has no STIr.
    if (s.n == 0 || std::isnan(s.st_mean)) return NaN;
    // Values left out, or taken from the other set, would give a wrong percentage without notice.
    // The check stands after the unknown cases, which need no values.
    if (stir.size() != s.n) throw std::logic_error("judge_rules: the STIr values are not those of the set");
    const auto at_or_above = static_cast<std::size_t>(
        std::count_if(stir.begin(), stir.end(), [&](double v) { return v >= threshold; }));
    return share_percent(at_or_above, s.n);
}

// The decimals follow the statistic. A share is judged as a percentage although its threshold is
// an STIr: in share(0.45)>=90 the 0.45 selects test points and the 90 is compared with the
// percentage of them.
Printed judged_value(const AcceptanceRule& rule, const SetStats& s, std::span<const double> stir) {
    switch (rule.statistic) {
    case RuleStatistic::mean:
        return printed(s.st_mean, STIR_DECIMALS);
    case RuleStatistic::min:
        return printed(s.st_min, STIR_DECIMALS);
    case RuleStatistic::max:
        return printed(s.st_max, STIR_DECIMALS);
    case RuleStatistic::sd:
        return printed(s.st_sd, STIR_DECIMALS);
    case RuleStatistic::mean_minus_sd:
        return mean_minus_sd(s);
    case RuleStatistic::share:
        return printed(share_of(s, stir, rule.share_threshold), SHARE_DECIMALS);
    }
    return printed(NaN, STIR_DECIMALS);
}

// True when some share rule has a threshold outside THRESHOLDS, whose share the summary statistics
// do not hold.
bool needs_stir_values(std::span<const AcceptanceRule> rules) {
    return std::any_of(rules.begin(), rules.end(), [](const AcceptanceRule& rule) {
        return rule.statistic == RuleStatistic::share &&
               std::find(THRESHOLDS.begin(), THRESHOLDS.end(), rule.share_threshold) == THRESHOLDS.end();
    });
}

std::vector<RuleOutcome> judge_results(std::span<const AcceptanceRule> rules,
                                       std::span<const TestPointResult> results) {
    // The noise levels do not enter any STIr figure.
    const SummaryStats stats = summary_stats(results, BandValues{});
    // Both stay empty when no rule needs them; share_of then answers from the summary before it
    // looks at their size.
    std::vector<double> all, best;
    if (needs_stir_values(rules)) {
        all.reserve(results.size());
        for (const TestPointResult& r : results) all.push_back(r.STIr);
        const std::vector<std::size_t> kept = best_set_indices(all);
        best.reserve(kept.size());
        // The kept indices refer to `all`, so the best set's values are picked from it.
        for (std::size_t i : kept) best.push_back(all[i]);
    }
    return judge_rules(rules, {stats, all, best});
}

// The test points [first, first + results.size()) of the run that a rule judges
// and that have an empty field.
IncompleteTestPoints incomplete_test_points(std::span<const AcceptanceRule> rules, const AnalyzedRun& run,
                                            std::size_t first, std::span<const TestPointResult> results) {
    // The binary searches need run.empty_fields in ascending order of test point. For five results
    // from test point 10 they bound the entries from 10 up to, but not including, 15.
    const auto by_test_point = [](const EmptyFieldOrigin& e, std::size_t i) { return e.test_point < i; };
    const auto begin =
        std::lower_bound(run.empty_fields.begin(), run.empty_fields.end(), first, by_test_point);
    const auto end = std::lower_bound(begin, run.empty_fields.end(), first + results.size(), by_test_point);
    IncompleteTestPoints incomplete;
    // Without rules nothing is judged, so no test point counts as incomplete.
    if (begin == end || rules.empty()) return incomplete;

    // The best 90 % is a subset of all test points: it alone is judged only
    // when no rule judges all of them.
    const bool best_only = std::all_of(
        rules.begin(), rules.end(), [](const AcceptanceRule& r) { return r.set == AcceptanceSet::best90; });
    // Indexed from the start of this slice, not of the run, as are the indices from
    // best_set_indices below; entries of empty_fields need `first` subtracted.
    std::vector<bool> judged(results.size(), !best_only);
    if (best_only) {
        std::vector<double> stir;
        stir.reserve(results.size());
        for (const TestPointResult& r : results) stir.push_back(r.STIr);
        for (std::size_t i : best_set_indices(stir)) judged[i] = true;
    }
    for (auto e = begin; e != end; ++e) {
        const std::size_t index = e->test_point;
        // A test point with several empty fields has neighbouring entries and counts once, by the
        // first of them: entries for 11, 11 and 13 make two test points. std::prev is valid only
        // past `begin`, which the test before it ensures.
        if (!judged[index - first] || (e != begin && std::prev(e)->test_point == index)) continue;
        // The count runs on past INCOMPLETE_PLACES while the stored places stop there;
        // incomplete_note tells from the difference that some are left out.
        if (incomplete.count++ < INCOMPLETE_PLACES)
            incomplete.first.push_back({run.files[run.origins.at(index).file_index], e->line});
    }
    return incomplete;
}

Judgement judge_part(std::span<const AcceptanceRule> rules, const AnalyzedRun& run, std::size_t first,
                     std::size_t count, bool judge_incomplete) {
    // The range must lie within run.results; subspan does not check it.
    const std::span<const TestPointResult> results = std::span(run.results).subspan(first, count);
    Judgement j;
    j.rules = judge_results(rules, results);
    j.incomplete = incomplete_test_points(rules, run, first, results);
    j.incomplete_judged = judge_incomplete && j.incomplete.count != 0;
    // An empty field blocks the pass even when every rule is met, unless judge_incomplete is set.
    // With no rules at all the part passes.
    j.pass = all_met(j.rules) && (j.incomplete.count == 0 || judge_incomplete);
    return j;
}

}  // namespace

AcceptanceRule parse_acceptance_rule(std::string_view text) {
    std::string_view rest = trim_blanks(text);
    if (rest.empty()) not_a_rule(text, GRAMMAR);
    AcceptanceRule rule;

    const auto* const set = std::find_if(SET_PREFIXES.begin(), SET_PREFIXES.end(),
                                         [&](const SetPrefix& p) { return rest.starts_with(p.prefix); });
    if (set != SET_PREFIXES.end()) {
        rule.set = set->set;
        rest = trim_blanks(rest.substr(set->prefix.size()));
    }
    // Must come before the statistic lookup, which would report the "best" of "best.mean>=0.5" as
    // an unknown statistic.
    if (names_a_set(rest)) not_a_rule(text, "the set must be all or best90");

    const StatisticName* const statistic = leading_statistic(rest);
    if (statistic == nullptr) {
        const std::string_view word = rest.substr(0, span_of(rest, is_name_char));
        // "0.5<=mean" starts with no word, so the message explains the form; "Mean>=0.5" does, and
        // the message names the word.
        if (word.empty() || !is_letter(word[0]))
            not_a_rule(text, std::string(FORM) + ", and begins with its statistic");
        not_a_rule(text, "unknown statistic \"" + std::string(word) + "\": the statistic must be " +
                             std::string(STATISTICS));
    }
    rule.statistic = statistic->statistic;
    rule.text = statistic->name;
    rest = trim_blanks(rest.substr(statistic->name.size()));

    if (rule.statistic == RuleStatistic::share) {
        const std::size_t close = rest.find(')');
        if (!rest.starts_with('(') || close == std::string_view::npos)
            not_a_rule(text, "share needs an STIr in parentheses: share(0.45)");
        // For "(0.45)" the bracket closes at index 5, so four characters from index 1 are the
        // threshold.
        const std::string_view threshold = trim_blanks(rest.substr(1, close - 1));
        const std::optional<double> x = decimal_value(threshold);
        // Written as a negated range so that a NaN would be refused as well.
        if (!x || !(*x >= 0.0 && *x <= 1.0))
            not_a_rule(text, "the X of share(X) must be an STIr from 0 to 1");
        rule.share_threshold = *x;
        ((rule.text += '(') += threshold) += ')';
        rest.remove_prefix(close + 1);
    }

    rest = trim_blanks(rest);
    const auto* const op = std::find_if(OPERATOR_NAMES.begin(), OPERATOR_NAMES.end(),
                                        [&](const OperatorName& o) { return rest.starts_with(o.name); });
    if (op == OPERATOR_NAMES.end()) {
        // "mean.5>=0": something stands where the comparison belongs, not a
        // comparison misspelt ("mean=>0.5").
        const std::size_t later = rest.find_first_of("<>=!");
        // For "mean.5>=0" the rest is ".5>=0" and `later` is 2, so ".5" is quoted as the intruder.
        // For "mean=>0.5" it is 0 and the general message below applies.
        if (later != std::string_view::npos && later > 0 && !is_operator_char(rest[0]))
            not_a_rule(text, "\"" + message_text(trim_blanks(rest.substr(0, later))) + "\" stands between " +
                                 rule.text + " and the comparison: " + std::string(FORM));
        not_a_rule(text, "the comparison must be >=, >, <= or <");
    }
    rule.op = op->op;
    rule.text += op->name;
    rest.remove_prefix(op->name.size());

    const std::string_view value = trim_blanks(rest);
    const DecimalParse limit = parse_decimal(value);
    // Tested before the general failure, which would tell the user that an overlarge number is no
    // number.
    if (limit.status == DecimalStatus::out_of_range)
        not_a_rule(text, "the value after the comparison is out of range (beyond about 1.8e308)");
    if (limit.status != DecimalStatus::ok)
        not_a_rule(text, "the value after the comparison must be a number");
    rule.value = limit.value;
    // The value is kept as written, so "0.50" is not shortened to "0.5" in the report.
    rule.text += value;
    return rule;
}

std::string_view acceptance_set_name(AcceptanceSet set) {
    return set == AcceptanceSet::best90 ? "best90" : "all";
}

// Gives one outcome per rule, in the order of the rules, which the report keeps.
std::vector<RuleOutcome> judge_rules(std::span<const AcceptanceRule> rules,
                                     const AcceptanceSubject& subject) {
    std::vector<RuleOutcome> outcomes;
    outcomes.reserve(rules.size());
    for (const AcceptanceRule& rule : rules) {
        const bool best = rule.set == AcceptanceSet::best90;
        Printed value = judged_value(rule, best ? subject.stats.best90 : subject.stats.all,
                                     best ? subject.best90_stir : subject.all_stir);
        const bool met = holds(value.value, rule.op, rule.value);
        // Moving the text out leaves value.value intact, as it is a separate double.
        outcomes.push_back(
            {rule.text, std::string(acceptance_set_name(rule.set)), std::move(value.text), value.value, met});
    }
    return outcomes;
}

bool all_met(std::span<const RuleOutcome> outcomes) {
    return std::all_of(outcomes.begin(), outcomes.end(), [](const RuleOutcome& o) { return o.met; });
}

Verdict judge_run(std::span<const AcceptanceRule> rules, const AnalyzedRun& run,
                  const JudgeOptions& options) {
    Verdict verdict;
    // Assigns just the Judgement part of the verdict, leaving per_file to be filled below.
    static_cast<Judgement&>(verdict) =
        judge_part(rules, run, 0, run.results.size(), options.judge_incomplete);
    if (!options.per_file) return verdict;
    for (std::size_t f = 0; f < run.origins.file_count(); ++f) {
        FileVerdict file;
        // Each file is judged on its own statistics, including its own best 90 %, so a file may
        // fail in a run that passes. The file verdicts do not alter the run's.
        static_cast<Judgement&>(file) = judge_part(rules, run, run.origins.file_begin(f),
                                                   run.origins.file_test_points(f), options.judge_incomplete);
        file.path = run.files[f];
        verdict.per_file.push_back(std::move(file));
    }
    return verdict;
}

// FAIL takes precedence: INCOMPLETE means that every rule is met and empty fields alone prevent
// the pass.
std::string_view verdict_word(const Judgement& judgement) {
    if (judgement.pass) return "PASS";
    return all_met(judgement.rules) ? "INCOMPLETE" : "FAIL";
}

std::string verdict_text(const Judgement& judgement) {
    std::string text(verdict_word(judgement));
    if (judgement.incomplete_judged) text += " (incomplete test points judged as analysed)";
    return text;
}

// Empty when nothing is incomplete. Two places read "a.txt:12, b.txt:7", path and line, and ",
// ..." follows when more were counted than stored.
std::string incomplete_note(const Judgement& judgement) {
    const IncompleteTestPoints& incomplete = judgement.incomplete;
    if (incomplete.count == 0) return {};
    std::string note = "Incomplete: " + std::to_string(incomplete.count) + " of the test points judged " +
                       (incomplete.count == 1 ? "has" : "have") + " an empty field, analysed as no value: ";
    for (std::size_t i = 0; i < incomplete.first.size(); ++i)
        note +=
            (i == 0 ? "" : ", ") + incomplete.first[i].path + ':' + std::to_string(incomplete.first[i].line);
    if (incomplete.count > incomplete.first.size()) note += ", ...";
    return note;
}

namespace {

struct Columns {
    std::size_t rule = 0, set = 0, value = 0;
};

// Only ever widens, so calls for several lists add up to columns that fit them all.
void widen(Columns& c, std::span<const RuleOutcome> outcomes) {
    for (const RuleOutcome& o : outcomes) {
        c.rule = std::max(c.rule, o.rule.size());
        c.set = std::max(c.set, o.set.size());
        c.value = std::max(c.value, o.value.size());
    }
}

// `c` must already have been widened by these outcomes: a narrower column would cut the rule's
// text or make the unsigned padding wrap round.
void append_rules(std::vector<ReportLine>& out, std::span<const RuleOutcome> outcomes, const Columns& c) {
    for (const RuleOutcome& o : outcomes) {
        std::string line = "  " + o.rule;
        line.resize(2 + c.rule + 2, ' ');
        line += o.set;
        // Pads the set to its column and puts the value flush right. With widths 10, 6 and 5,
        // "all" ends at 17; "90.0" is preceded by padding up to 17 + 3 + 2 + 1 = 23 and ends at
        // 27, as a five-character value does.
        line.resize(line.size() + c.set - o.set.size() + 2 + c.value - o.value.size(), ' ');
        line += o.value;
        line += o.met ? "  met" : "  not met";
        out.push_back({std::move(line), false});
    }
}

}  // namespace

std::vector<ReportLine> acceptance_lines(const Verdict& verdict, bool per_file) {
    // Widths are gathered over the run and all files before any line is written, so the columns
    // line up throughout the section.
    Columns columns;
    widen(columns, verdict.rules);
    for (const FileVerdict& file : verdict.per_file) widen(columns, file.rules);

    std::vector<ReportLine> out;
    out.push_back({"Acceptance:", true});
    out.push_back({std::string(JUDGED_ON_PRINTED_VALUES), false});
    if (per_file) {
        const std::size_t count = verdict.per_file.size();
        for (std::size_t f = 0; f < count; ++f) {
            const FileVerdict& file = verdict.per_file[f];
            out.push_back(
                {"File " + std::to_string(f + 1) + " of " + std::to_string(count) + ": " + file.path, true});
            append_rules(out, file.rules, columns);
            if (file.incomplete.count != 0) out.push_back({"  " + incomplete_note(file), false});
            out.push_back({"  Verdict for this file: " + verdict_text(file), false});
        }
        out.push_back({"All files:", true});
    }
    // The whole run comes last, so the closing line is the overall verdict with or without the
    // files.
    append_rules(out, verdict.rules, columns);
    if (verdict.incomplete.count != 0) out.push_back({incomplete_note(verdict), false});
    out.push_back({"Verdict: " + verdict_text(verdict), false});
    return out;
}

}  // namespace korax
