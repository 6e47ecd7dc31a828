// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "korax_version.h"
#include "output/output_file.h"
#include "syntax/decimal_number.h"
#include "text/message_text.h"
#include "threads/thread_policy.h"

namespace korax {
namespace {

// Turns the command line into CliOptions or throws UsageError, and writes the help and version
// texts. One constexpr table, CLI_OPTIONS, drives both: parse_cli_options() splits each argument,
// looks up its entry and calls the entry's handler, which stores into a shared CliParse, while
// cli_usage() prints the names and help of the same entries. What depends on more than one option
// waits in CliParse until check_combinations() runs after the last argument.
// check_outputs_are_not_inputs() is a separate step on the finished options and has to run before
// any file is opened for writing.
constexpr std::string_view USAGE_HEAD =
    "Usage: korax-cli [options] FILE...\n"
    "Analyses measurement files and prints the summary report. A FILE of - is\n"
    "standard input (listed as - in the report).\n"
    "\n";

constexpr std::string_view USAGE_TAIL =
    "\n"
    "Exit status: 0 success, 1 a file could not be read or written, 2 usage error,\n"
    "3 the verdict is FAIL or INCOMPLETE and --fail-on-verdict was given\n"
    "(otherwise a verdict exits with 0, as it is a result).\n"
    "\n"
    "Examples:\n"
    "  korax-cli examples/lecture_hall.csv examples/meeting_room.csv\n"
    "      the report of both example files with the window's default settings\n"
    "  korax-cli --crest-factor 9 --no-noise -o hall.txt --histograms hall hall*.csv\n"
    "      crest factor 9 dB, noise excluded; the report into hall.txt and the\n"
    "      histograms into hall-all.png and hall-best90.png\n"
    "  korax-cli --require \"mean>=0.50\" --require \"min>=0.45\" hall*.csv\n"
    "      the report, then whether the mean STIr is at least 0.50 and the\n"
    "      lowest at least 0.45, and the verdict PASS or FAIL\n";

// The options' names begin two columns in, their help in column 24; a longer
// name takes a line of its own.
constexpr std::size_t OPTION_INDENT = 2;
constexpr std::size_t HELP_COLUMN = 24;
// A name shares its line with the help only if this gap still fits before HELP_COLUMN, so indent
// and name together may take up to 22 columns.
constexpr std::size_t COLUMN_GAP = 2;

constexpr std::string_view END_OF_OPTIONS = "--";

// Returns the setting that crest_setting_for_db() gives for the number. Text that is no number and
// a number without a setting end in the same message.
int parse_crest(const std::string& text) {
    const std::optional<double> db = decimal_value(text);
    if (db)
        if (const std::optional<int> crest = crest_setting_for_db(*db)) return *crest;
    throw UsageError("--crest-factor must be 3, 9 or 12, not \"" + message_text(text) + "\"");
}

// Reads one field per comma and parses each before counting it, so a bad eighth field is reported
// as a bad number, not as one level too many. The result is returned only when every band has its
// level.
BandValues parse_noise_list(const std::string& text) {
    BandValues levels{};
    std::size_t count = 0;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        // For the last field comma is npos, and substr then takes all that is left, so it needs no
        // case of its own.
        const std::string_view field = rest.substr(0, comma);
        const DecimalParse level = parse_decimal(field);
        if (level.status != DecimalStatus::ok)
            throw UsageError("--noise: \"" + message_text(field) + "\" is " +
                             (level.status == DecimalStatus::out_of_range ? "out of range" : "not a number") +
                             " (in \"" + message_text(text) + "\")");
        // Tested before the write below, so the index stays inside the array however long the list
        // is.
        if (count == levels.size())
            throw UsageError("--noise needs seven levels, 125 Hz to 8 kHz, not more (\"" +
                             message_text(text) + "\")");
        levels[count++] = level.value;
        if (comma == std::string_view::npos) break;
        // Skips the comma as well. After a trailing comma the rest is empty and goes round once
        // more as a field of its own.
        rest.remove_prefix(comma + 1);
    }
    if (count != levels.size())
        throw UsageError("--noise needs seven levels, 125 Hz to 8 kHz; got " + std::to_string(count) +
                         " (\"" + message_text(text) + "\")");
    return levels;
}

// --format's values as its message lists them: "text, csv, json or pdf".
std::string format_names() {
    // The separator goes before each name: nothing before the first, " or " before the last and ",
    // " before those between.
    std::string names;
    for (std::size_t i = 0; i < EXPORT_FORMATS.size(); ++i)
        (names += i == 0 ? "" : i + 1 == EXPORT_FORMATS.size() ? " or " : ", ") += EXPORT_FORMATS[i].name;
    return names;
}

// Throws instead of returning null, so a handler can store the result without a test and
// check_combinations() can dereference it.
const ExportFormat* parse_format(const std::string& text) {
    if (const ExportFormat* format = export_format(text)) return format;
    throw UsageError("--format must be " + format_names() + ", not \"" + message_text(text) + "\"");
}

// Text put together from the format table while the option table is built.
struct BuiltText {
    // A fixed array, because the memory of a std::string allocated at compile time cannot live on
    // into the running program.
    std::array<char, 1024> chars{};
    std::size_t size = 0;
    constexpr void add(std::string_view text) {
        // at() throws past the last element, which is no constant expression, so a text too long
        // for the array stops the build instead of being cut.
        for (const char c : text) chars.at(size++) = c;
    }
    // The view points into this object and is valid only as long as it lives.
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

// What bash completion offers after --format: "text|csv|json|pdf".
constexpr BuiltText format_choices() {
    BuiltText choices;
    for (const ExportFormat& format : EXPORT_FORMATS) {
        if (choices.size != 0) choices.add("|");
        choices.add(format.name);
    }
    return choices;
}

// The widest line of an option's help.
constexpr std::size_t HELP_WIDTH = 60;

// "text (default): the summary report; csv: one row per test point; ...",
// wrapped at HELP_WIDTH.
constexpr BuiltText format_help() {
    // Works in two passes: the whole text on one line first, then a greedy wrap of its words into
    // a second buffer. A word longer than HELP_WIDTH is not broken but gets a line of its own.
    BuiltText flat;
    for (std::size_t i = 0; i < EXPORT_FORMATS.size(); ++i) {
        if (i != 0) flat.add("; ");
        flat.add(EXPORT_FORMATS[i].name);
        if (i == 0) flat.add(" (default)");
        flat.add(": ");
        flat.add(EXPORT_FORMATS[i].help);
    }
    BuiltText help;
    std::size_t line_begin = 0;
    for (std::string_view rest = flat.view(); !rest.empty();) {
        const std::string_view word = rest.substr(0, rest.find(' '));
        // Drops the word and the blank after it. The last word has no blank, and min() keeps
        // remove_prefix() from going one past the end.
        rest.remove_prefix(std::min(rest.size(), word.size() + 1));
        // Equal sizes mean that the line is still empty, so its first word gets no separator.
        if (help.size != line_begin) {
            // The 1 is the blank before the word: after 55 characters a word of 4 makes 60 and
            // fits, one of 5 makes 61 and starts a new line.
            const bool fits = help.size - line_begin + 1 + word.size() <= HELP_WIDTH;
            help.add(fits ? " " : "\n");
            // Set after the line break was added, so that the break does not count towards the new
            // line's width.
            if (!fits) line_begin = help.size;
        }
        help.add(word);
    }
    return help;
}

// Named constants rather than temporaries, as the option table below keeps views into them for the
// whole run.
constexpr BuiltText FORMAT_CHOICES = format_choices();
constexpr BuiltText FORMAT_HELP = format_help();

// "CSV" for "csv", as a message names a format.
std::string format_title(std::string_view name) {
    std::string title(name);
    for (char& c : title)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return title;
}

std::string detail_keys() {
    std::string keys;
    for (const ReportDetailField& field : REPORT_DETAIL_FIELDS)
        (keys += keys.empty() ? "" : ", ") += field.key;
    return keys;
}

// Splits at the first "=", so a value may hold more of them: "comment=a=b" stores "a=b" under
// comment. The key is looked up before anything is stored.
void parse_detail(ReportDetails& details, const std::string& text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        throw UsageError("--meta needs KEY=VALUE, not \"" + message_text(text) +
                         "\" (keys: " + detail_keys() + ")");
    const std::string key = text.substr(0, eq);
    const std::optional<std::size_t> index = report_detail_index(key);
    if (!index)
        throw UsageError("--meta: unknown key \"" + message_text(key) + "\" in \"" + message_text(text) +
                         "\" (keys: " + detail_keys() + ")");
    // A key given again replaces its earlier value, and "site=" stores an empty one.
    details.values[*index] = text.substr(eq + 1);
}

// Tells three cases apart: text that is not a whole number, zero, and a number above the limit.
// from_chars() into an unsigned takes no sign and no leading blank, so "-2" and " 2" belong to the
// first.
unsigned parse_jobs(const std::string& text) {
    unsigned jobs = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, jobs);
    // On overflow from_chars() still moves stop past all the digits. Such a number counts as whole
    // here, so that it gets the message about the limit and not the one about its form.
    const bool whole =
        !text.empty() && stop == end && (error == std::errc() || error == std::errc::result_out_of_range);
    // Zero is refused only if the conversion succeeded: on overflow jobs keeps its initial 0,
    // which says nothing about the input.
    if (!whole || (error == std::errc() && jobs == 0))
        throw UsageError("--jobs must be a whole number of 1 or more, not \"" + message_text(text) + "\"");
    if (error != std::errc() || jobs > threads::MAX_JOBS)
        throw UsageError("--jobs allows at most " + std::to_string(threads::MAX_JOBS) + " threads, not \"" +
                         message_text(text) + "\"");
    return jobs;
}

// "-o -" leaves output empty, so it is refused here just as a missing -o is.
void check_pdf_options(const CliOptions& options) {
    if (!options.output)
        throw UsageError("--format pdf needs -o FILE: a PDF is not written to standard output");
    if (options.sweep || options.target)
        throw UsageError("--format pdf has no table of level changes (--sweep, --target)");
}

}  // namespace

// What the handlers share while the arguments are read. It holds args by reference, so the vector
// must outlive it. The flags record that an option was written where its result cannot show it:
// "--histogram-format png" leaves the default in place, yet needs --histograms.
struct CliParse {
    const std::vector<std::string>& args;
    std::size_t at = 0;      // the argument being read
    std::string given = {};  // the option's name as written: "-o" or "--output"
    CliOptions options = {};
    bool noise_given = false, no_noise = false, histogram_format_given = false, details_given = false;
    // Kept as text because --change may stand before or after --target; both are parsed together
    // at the end.
    std::optional<std::string> target_text = {}, change_text = {};
};

namespace {

using Parse = CliParse;

constexpr CliOption CREST_OPTION[] = {
    {.name = "--crest-factor",
     .value = "DB",
     .choices = "3|9|12",
     .help = "crest factor of the input signal: 3, 9 or 12 (default 12)",
     .handle = [](Parse& p, const std::string& v) { p.options.settings.analysis.crest = parse_crest(v); }},
};

// The option of correction switch I turns it from its default to the other value.
template <std::size_t I>
void set_correction_switch(Parse& p, const std::string&) {
    // The switch is a template argument, so each entry of the table gets a plain function with no
    // state of its own.
    constexpr const CorrectionSwitch& correction = CORRECTION_SWITCHES[I];
    // Sets the opposite of the default rather than flipping the current value, so giving the flag
    // twice is the same as giving it once.
    p.options.settings.analysis.*correction.field = !default_value(correction);
}

template <std::size_t... I>
constexpr std::array<CliOption, sizeof...(I)> correction_switch_options(std::index_sequence<I...>) {
    // The pack makes one entry per switch, in the order of CORRECTION_SWITCHES. Their value stays
    // empty, which marks them as options that take none.
    return {CliOption{.name = CORRECTION_SWITCHES[I].cli_flag,
                      .help = CORRECTION_SWITCHES[I].cli_help,
                      .handle = &set_correction_switch<I>}...};
}

template <std::size_t... N>
constexpr std::array<CliOption, (N + ...)> joined(const std::array<CliOption, N>&... parts) {
    std::array<CliOption, (N + ...)> all{};
    // The fold runs from left to right, and each copy starts where the one before it ended, so the
    // parts keep their order and fill the array exactly.
    auto at = all.begin();
    ((at = std::copy(parts.begin(), parts.end(), at)), ...);
    return all;
}

// The order here is that of the help. An entry without help is printed on the line of the entry
// before it, which is why --change has to stay directly behind --target.
constexpr CliOption OTHER_OPTIONS[] = {
    {.name = "--no-noise",
     .help = "noise excluded: -20.0 dB in every band",
     .handle = [](Parse& p, const std::string&) { p.no_noise = true; }},
    {.name = "--noise",
     .value = "LIST",
     .help = "seven band noise levels in dB SPL, 125 Hz to 8 kHz,\n"
             "comma-separated (default 60,62,65,60,55,50,42);\n"
             "write --noise=LIST for a list that begins with a minus sign",
     .handle =
         [](Parse& p, const std::string& v) {
             // Stored at once, so of several lists the last one counts. The flag is for
             // check_combinations(), which refuses the list together with --no-noise.
             p.options.settings.analysis.noise_levels = parse_noise_list(v);
             p.noise_given = true;
         }},
    {.name = "--output",
     .short_name = "-o",
     .value = "FILE",
     .file_value = true,
     .help = "write the output to FILE instead of standard output; FILE is\n"
             "replaced only when complete and may not be an input file;\n"
             "-o - is standard output",
     .handle =
         [](Parse& p, const std::string& file) {
             // p.given is the name as typed, so the message says "-o" or "--output" as the user
             // did.
             if (file.empty()) throw UsageError(p.given + " needs a file name, or - for standard output");
             // No value stands for standard output, so a later "-o -" takes back an earlier "-o
             // r.txt".
             p.options.output = file == STANDARD_STREAM ? std::nullopt : std::optional<std::string>(file);
         }},
    {.name = "--histograms",
     .value = "PREFIX",
     .file_value = true,
     .help = "also draw the histograms of all test points and of the best\n"
             "90 % as PREFIX-all.png and PREFIX-best90.png (600 x 1000 px)",
     .handle =
         [](Parse& p, const std::string& prefix) {
             if (prefix.empty()) throw UsageError("--histograms needs a file name prefix");
             p.options.histogram_prefix = prefix;
         }},
    {.name = "--histogram-format",
     .value = "F",
     .choices = "png|pdf",
     .help = "png (default) or pdf (vector, 6 x 10 inches)",
     .handle =
         [](Parse& p, const std::string& format) {
             if (format != "png" && format != "pdf")
                 throw UsageError("--histogram-format must be png or pdf, not \"" + message_text(format) +
                                  "\"");
             // Recorded for png too, since the bool below is then the same as without the option.
             p.histogram_format_given = true;
             p.options.histograms_as_pdf = format == "pdf";
         }},
    {.name = "--format",
     .value = "F",
     .choices = FORMAT_CHOICES.view(),
     .help = FORMAT_HELP.view(),
     .handle = [](Parse& p, const std::string& v) { p.options.format = parse_format(v); }},
    {.name = "--meta",
     .value = "KEY=VALUE",
     .keys = REPORT_DETAIL_FIELDS,
     .help = "a detail the PDF report prints, again for each: KEY is\n"
             "project, site, client, system, measured (the date), operator,\n"
             "instrument or comment",
     .handle =
         [](Parse& p, const std::string& v) {
             parse_detail(p.options.details, v);
             p.details_given = true;
         }},
    {.name = "--per-file",
     .help = "after the report, the same summary for each file on its own;\n"
             "with --require, a verdict for each file too",
     .handle = [](Parse& p, const std::string&) { p.options.per_file = true; }},
    {.name = "--require",
     .value = "RULE",
     .help = "judge the run by RULE, [all.|best90.]STAT OP VALUE with\n"
             "STAT mean, min, max, sd, mean-sd or share(X) (percent of\n"
             "test points with STIr >= X) and OP >=, >, <= or <, such as\n"
             "\"mean>=0.50\"; repeatable. The verdict PASS or FAIL follows\n"
             "the report (in JSON: verdict); rules are judged on the\n"
             "values as the report prints them. While a judged set holds\n"
             "a test point with an empty field, the verdict is INCOMPLETE,\n"
             "not PASS",
     .handle =
         [](Parse& p, const std::string& v) {
             try {
                 // Rules add up in the order given, unlike most options here, where a later value
                 // replaces the earlier one.
                 p.options.rules.push_back(parse_acceptance_rule(v));
             } catch (const AcceptanceRuleError& e) {
                 // Rethrown as UsageError, so that a bad rule reaches the caller like any other
                 // mistake on the command line.
                 throw UsageError(std::string("--require: ") + e.what());
             }
         }},
    {.name = "--fail-on-verdict",
     .help = "exit with status 3 when the verdict is FAIL or INCOMPLETE",
     .handle = [](Parse& p, const std::string&) { p.options.fail_on_verdict = true; }},
    {.name = "--judge-incomplete",
     .help = "with --require, judge test points with an empty field on\n"
             "their figures as analysed, which the verdict then says,\n"
             "instead of INCOMPLETE",
     .handle = [](Parse& p, const std::string&) { p.options.judge_incomplete = true; }},
    {.name = "--sweep",
     .value = "signal|noise FROM:TO:STEP",
     .choices = "signal|noise",
     .help = "after the report, a table of the STIr figures with the\n"
             "signal or the noise level changed by FROM, FROM + STEP, ...\n"
             "up to TO dB in every band (at most 1001 offsets); with\n"
             "--format csv or json the table alone",
     .handle =
         [](Parse& p, const std::string& change) {
             // The main loop supplies one value only, so the second is fetched here. For "--sweep
             // signal -6:6:1" p.at stands on signal; with "--sweep=signal" it stands on the option
             // itself. In both cases the next argument is the range.
             if (p.at + 1 >= p.args.size()) throw UsageError("--sweep needs signal|noise and FROM:TO:STEP");
             // Moving p.at keeps the main loop from reading the range again as an option or a
             // file.
             p.options.sweep = parse_sweep_request(change, p.args[++p.at]);
         }},
    {.name = "--target",
     .value = "STIR:PERCENT",
     .help = "the least increase of the signal or decrease of the noise,\n"
             "in 0.1 dB steps up to 60 dB, at which PERCENT % of the test\n"
             "points reach STIr >= STIR: one line instead of the report",
     .handle = [](Parse& p, const std::string& v) { p.target_text = v; }},
    {.name = "--change",
     .value = "signal|noise",
     .choices = "signal|noise",
     .handle = [](Parse& p, const std::string& v) { p.change_text = v; }},
    {.name = "--jobs",
     .value = "N",
     .help = "analyse on N threads (default: one per core); every output\n"
             "is the same for any N",
     .handle = [](Parse& p, const std::string& v) { p.options.jobs = parse_jobs(v); }},
    {.name = "--quiet",
     .short_name = "-q",
     .help = "no notes on standard error about rows after the last\n"
             "complete test point, empty fields or files without one",
     .handle = [](Parse& p, const std::string&) { p.options.quiet = true; }},
    {.name = "--progress",
     .help = "show the progress of long work also when standard error is\n"
             "not a terminal, as plain lines once a second (never with\n"
             "--quiet)",
     .handle = [](Parse& p, const std::string&) { p.options.progress = true; }},
    {.name = "--help",
     .short_name = "-h",
     .help = "show this help",
     .handle = [](Parse& p, const std::string&) { p.options.help = true; }},
    {.name = "--version",
     .help = "show the version",
     .handle = [](Parse& p, const std::string&) { p.options.version = true; }},
};

// The crest factor, the correction switches, then the rest: the order of --help.
constexpr auto CLI_OPTIONS =
    joined(std::to_array(CREST_OPTION),
           correction_switch_options(std::make_index_sequence<CORRECTION_SWITCHES.size()>()),
           std::to_array(OTHER_OPTIONS));

// Names must match in full; there are no abbreviations. The test for an empty short name keeps an
// empty name from matching the options that have none.
const CliOption* find_option(std::string_view name) {
    for (const CliOption& option : CLI_OPTIONS)
        if (name == option.name || (!option.short_name.empty() && name == option.short_name)) return &option;
    return nullptr;
}

}  // namespace

std::span<const CliOption> cli_option_table() { return CLI_OPTIONS; }

std::string cli_option_spelling(const CliOption& option) {
    std::string spelling;
    if (!option.short_name.empty()) (spelling += option.short_name) += ", ";
    spelling += option.name;
    if (!option.value.empty()) (spelling += ' ') += option.value;
    return spelling;
}

std::string cli_version_text() {
    return "korax-cli " + std::string(KORAX_VERSION) + "\n" + std::string(KORAX_COPYRIGHT) + "\n" +
           std::string(KORAX_LICENCE_NOTICE);
}

std::string cli_usage() {
    std::string text(USAGE_HEAD);
    // Indexed rather than a range loop, as one round can use up several entries.
    const std::span<const CliOption> options = CLI_OPTIONS;
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::string_view help = options[i].help;
        std::string line(OPTION_INDENT, ' ');
        line += cli_option_spelling(options[i]);
        // Entries without help are appended to this line and skipped by the outer loop, because i
        // moves on here.
        while (i + 1 < options.size() && options[i + 1].help.empty())
            (line += ' ') += cli_option_spelling(options[++i]);
        // "  -o, --output FILE" has 19 columns, 21 with the gap, and stays beside its help; a
        // longer one is written out, and the help starts on an empty line.
        if (line.size() + COLUMN_GAP > HELP_COLUMN) {
            text += line + '\n';
            line.clear();
        }
        while (!help.empty()) {
            const std::size_t end = help.find('\n');
            // Pads the name, or on later lines nothing at all, to the help column, so every line
            // of the help starts in the same place.
            line.resize(HELP_COLUMN, ' ');
            (text += line) += help.substr(0, end);
            text += '\n';
            line.clear();
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    text += USAGE_TAIL;
    return text;
}

namespace {

// An option as written: "--name=value" or "--name value" for the options that
// take a value; "-xvalue" or "-x value" for their short names.
struct WrittenOption {
    std::string name = {}, value = {};
    // Tells "--noise=" with an empty value from "--noise", whose value is the next argument.
    bool inline_value = false;
};

// Expects an argument that begins with "-" and is longer than that. One it cannot split comes back
// whole as the name, so the lookup in parse_cli_options() fails on it and the message shows it as
// typed.
WrittenOption split_option(const std::string& arg) {
    WrittenOption written{.name = arg, .value = {}, .inline_value = false};
    // Only the first "=" splits: "--meta=site=a" gives the name "--meta" and the value "site=a".
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        return {.name = arg.substr(0, eq), .value = arg.substr(eq + 1), .inline_value = true};
    }
    // What is left after this has one dash and at least three characters, so the value cut off
    // below is never empty.
    if (arg.size() <= 2 || arg[1] == '-') return written;
    const CliOption* const short_option = find_option(arg.substr(0, 2));
    // Short switches cannot be run together: "-qh" stays whole and is reported as an unknown
    // option.
    if (!short_option || short_option->value.empty()) return written;
    written = {.name = arg.substr(0, 2), .value = arg.substr(2), .inline_value = true};
    // "-o=r.txt" would write a file named "=r.txt".
    if (written.value[0] == '=') {
        // For "-o=r.txt" the message offers the three forms that work: "-or.txt, -o r.txt or
        // --output=r.txt".
        const std::string file = written.value.substr(1);
        const std::string shown = message_text(file);
        std::string message = "\"" + message_text(arg) + "\": a short option takes its value without \"=\" (";
        message.append(written.name)
            .append(shown)
            .append(", ")
            .append(written.name)
            .append(" ")
            .append(shown);
        message.append(" or ").append(short_option->name).append("=").append(shown).append(")");
        throw UsageError(message);
    }
    return written;
}

// A switch turned on by its flag while the switch it needs is off (by its own
// flag, or by default).
void check_correction_switches(const AnalysisSettings& analysis) {
    for (const CorrectionSwitch& s : CORRECTION_SWITCHES) {
        // Passes over a switch that needs nothing, is off, is on by default or has what it needs.
        // Only a switch turned on by its flag while the needed one is off remains.
        if (s.needs == nullptr || !(analysis.*s.field) || default_value(s) || analysis.*s.needs) continue;
        const CorrectionSwitch& needed = *correction_switch(s.needs);
        // The needed switch is off here. If it is on by default, its own flag turned it off and
        // the two flags exclude each other; otherwise its flag is simply absent, and the message
        // says that the first needs it.
        const std::string flags = std::string(s.cli_flag) + (default_value(needed) ? " and " : " needs ") +
                                  std::string(needed.cli_flag);
        throw UsageError(flags + (default_value(needed) ? " exclude each other" : ""));
    }
}

// The options that exclude or need each other, once all are read.
void check_combinations(CliParse& p) {
    // Runs once after all arguments are read, so the order of the options does not matter. The
    // first rule broken gives the message.
    CliOptions& options = p.options;
    if (p.noise_given && p.no_noise) throw UsageError("--noise and --no-noise exclude each other");
    check_correction_switches(options.settings.analysis);
    // Applied here and not in the handler, once it is certain that no --noise list is given that
    // this would overwrite.
    if (p.no_noise) {
        options.settings.apply_noise = false;
        options.settings.analysis.noise_levels.fill(EXCLUDED_NOISE_LEVEL);
    }
    const ExportFormat& format = *options.format;
    // The format's own text serves twice: if it is not empty, --per-file is refused, and the
    // message quotes it.
    if (options.per_file && !format.per_file_elsewhere.empty())
        throw UsageError("--per-file is for the text report (" + std::string(format.per_file_elsewhere) +
                         ")");
    // Has to come before the checks below that look at options.target, as this is where it is set.
    if (p.target_text) options.target = parse_target_request(*p.target_text, p.change_text);
    if (p.change_text && !p.target_text) throw UsageError("--change needs --target STIR:PERCENT");
    check_level_change_options(options.sweep, options.target, options.settings);
    // The PDF report refuses every level change, for its own reason (check_pdf_options).
    const bool no_answer = format.write_target == nullptr && !format.drawn_with_qt;
    if (options.target && (no_answer || options.per_file))
        throw UsageError("--target answers in one line of text or in JSON (--format json)");
    if (p.histogram_format_given && !options.histogram_prefix)
        throw UsageError("--histogram-format needs --histograms PREFIX");
    if (p.details_given && !format.drawn_with_qt)
        throw UsageError("--meta is for the PDF report (--format pdf)");
    if (options.fail_on_verdict && options.rules.empty())
        throw UsageError("--fail-on-verdict needs --require RULE");
    if (options.judge_incomplete && options.rules.empty())
        throw UsageError("--judge-incomplete needs --require RULE");
    if (!options.rules.empty() && format.verdict == VerdictShown::none)
        throw UsageError("--require gives its verdict in the text report or in JSON, not in " +
                         format_title(format.name));
    if (!options.rules.empty() && (options.sweep || options.target))
        throw UsageError("--require judges the report, not --sweep or --target");
    // Late in the list, so that a wrong combination of options is named before a missing file.
    if (options.files.empty()) throw UsageError("no measurement file given");
    if (format.drawn_with_qt) check_pdf_options(options);
}

}  // namespace

// Reads the arguments from left to right. p.at is shared with the handlers, so an option can take
// more than one argument and the loop goes on behind the last one taken.
CliOptions parse_cli_options(const std::vector<std::string>& args) {
    CliParse p{.args = args};
    CliOptions& options = p.options;
    bool options_ended = false;

    for (; p.at < args.size(); ++p.at) {
        const std::string& arg = args[p.at];
        // A lone "-" is a file, and so is an empty argument; testing for empty first makes arg[0]
        // a real character. After "--" everything is a file, whatever it begins with.
        if (options_ended || arg == STANDARD_STREAM || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        WrittenOption written = split_option(arg);
        const auto no_value = [&] {
            if (written.inline_value) throw UsageError(written.name + " takes no value");
        };
        // "--=x" arrives here too, split into "--" and a value, and no_value() refuses it.
        if (written.name == END_OF_OPTIONS) {
            no_value();
            options_ended = true;
            continue;
        }
        const CliOption* const option = find_option(written.name);
        if (!option) throw UsageError("unknown option \"" + message_text(arg) + "\"");
        if (option->value.empty()) {
            no_value();
        } else if (!written.inline_value) {
            // The next argument is taken whatever it begins with: "-o --quiet" names a file
            // "--quiet".
            if (p.at + 1 >= args.size()) throw UsageError(written.name + " needs a value");
            written.value = args[++p.at];
        }
        // Set before the call, because a handler's message may quote it.
        p.given = written.name;
        option->handle(p, written.value);
    }
    // Help and version need no file and no valid combination, so the final checks are left out;
    // errors in single options have been thrown by then. options is a reference, which a plain
    // return would copy, hence the move.
    if (options.help || options.version) return std::move(options);
    check_combinations(p);
    return std::move(options);
}

// Needs histogram_prefix to be set. Prefix "hall" and set "all" give "hall-all.png".
std::string histogram_image_path(const CliOptions& options, std::string_view set) {
    return *options.histogram_prefix + "-" + std::string(set) + (options.histograms_as_pdf ? ".pdf" : ".png");
}

// Makes three passes: each output against each input, redirected standard output against the
// inputs, and the outputs against one another. Its messages promise that nothing was read or
// written, so it must run before the first file is opened.
void check_outputs_are_not_inputs(const CliOptions& options) {
    struct Output {
        std::string named;  // as the message begins: "-o r.txt", "--histograms would write r-all.png, which"
        std::string short_name;  // as a pair of outputs names it: "-o r.txt", "--histograms (r-all.png)"
        std::string path;
    };
    std::vector<Output> outputs;
    if (options.output) {
        const std::string named = "-o " + message_text(*options.output);
        outputs.push_back({named, named, *options.output});
    }
    if (options.histogram_prefix) {
        for (const std::string_view set : HISTOGRAM_IMAGE_SETS) {
            const std::string image = histogram_image_path(options, set);
            const std::string shown = message_text(image);
            outputs.push_back(
                {"--histograms would write " + shown + ", which", "--histograms (" + shown + ")", image});
        }
    }
    constexpr std::string_view NOTHING_DONE = "; nothing was read or written";
    for (const Output& output : outputs) {
        for (const std::string& input : options.files) {
            // "-" is no path to compare, so for it the question is whether the output is the file
            // that standard input is redirected from.
            const bool same = input == STANDARD_STREAM
                                  ? is_standard_stream(StandardStream::input, output.path)
                                  : is_same_file(output.path, input);
            if (same) {
                std::string message = output.named + " is the input file " + message_text(input);
                if (input == STANDARD_STREAM) message += " (standard input)";
                throw UsageError(message.append(NOTHING_DONE));
            }
        }
    }
    // Standard output redirected into an input (korax-cli d.csv >> d.csv) would
    // add the report to the measurement.
    if (!options.output) {
        for (const std::string& input : options.files) {
            // is_standard_stream() takes a path, so "-" is replaced by the one that stands for
            // standard input.
            const std::string path = input == STANDARD_STREAM ? "/dev/stdin" : input;
            if (is_standard_stream(StandardStream::output, path)) {
                std::string message = "standard output is the input file " + message_text(input);
                if (input == STANDARD_STREAM) message += " (standard input)";
                throw UsageError(message.append(NOTHING_DONE));
            }
        }
    }
    // Two outputs onto one file: the later would replace the earlier.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Without -o the report goes to standard output, which may be redirected into a file that
        // an image would replace. With -o the report is in outputs itself and the pair loop covers
        // it.
        const bool report_there =
            !options.output && is_standard_stream(StandardStream::output, outputs[i].path);
        // Starting at i + 1 compares each pair once; with -o and two images the pairs are 0-1, 0-2
        // and 1-2.
        for (std::size_t j = i + 1; j < outputs.size() && !report_there; ++j) {
            if (names_same_file(outputs[i].path, outputs[j].path)) {
                std::string message =
                    outputs[i].short_name + " and " + outputs[j].short_name + " name the same file";
                throw UsageError(message.append(NOTHING_DONE));
            }
        }
        if (report_there) {
            std::string message = "standard output and " + outputs[i].short_name + " name the same file";
            throw UsageError(message.append(NOTHING_DONE));
        }
    }
}

}  // namespace korax
