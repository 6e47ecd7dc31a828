// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command line of korax-cli.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/level_change_options.h"
#include "input/measurement_file.h"
#include "model/settings.h"
#include "report/acceptance.h"
#include "report/export_formats.h"
#include "report/report_details.h"

namespace korax {

// The name of standard input as a FILE, which also names standard output after -o.
inline constexpr std::string_view STANDARD_STREAM = STANDARD_INPUT;

struct CliOptions {
    RunSettings settings;  // every test point is analysed with settings.analysis
    std::vector<std::string> files;
    std::optional<std::string> output;  // -o FILE, --output FILE; standard output otherwise (also -o -)
    std::optional<std::string> histogram_prefix;  // --histograms PREFIX
    bool histograms_as_pdf = false;               // --histogram-format pdf
    std::optional<SweepRequest> sweep;            // --sweep signal|noise FROM:TO:STEP
    std::optional<TargetRequest> target;          // --target STIR:PERCENT --change signal|noise
    bool help = false;
    bool version = false;  // --version: print the version line and stop
    // --format: the summary report, every test point as CSV or JSON, or the PDF report (which needs -o).
    const ExportFormat* format = &EXPORT_FORMATS[0];
    bool per_file = false;              // --per-file: text report only
    unsigned jobs = 0;                  // --jobs N; 0: one thread per core
    bool quiet = false;                 // --quiet: no read notes on standard error
    ReportDetails details;              // --meta KEY=VALUE, for the PDF report
    std::vector<AcceptanceRule> rules;  // --require RULE, in the order given
    bool fail_on_verdict = false;       // --fail-on-verdict: exit 3 for a FAIL or INCOMPLETE
    bool judge_incomplete = false;      // --judge-incomplete: empty fields judged as analysed
    bool progress = false;  // --progress: the progress line also where standard error is no terminal
};

// A command line that cannot be carried out; what() is one line for the user.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CliOptions parse_cli_options(const std::vector<std::string>& args);  // args without argv[0]

struct CliParse;  // what the parser has read so far (cli_options.cpp)

// One option as --help lists it and the parser reads it. "--" (the end of the
// options) and "-" (STANDARD_STREAM) are syntax, not options.
struct CliOption {
    std::string_view name = {};        // "--crest-factor"
    std::string_view short_name = {};  // "-q" beside "--quiet"; empty if none
    // What follows the name in --help: empty for an option without a value. The
    // parser gives the handler the next argument, or what follows "--name=" (or
    // "-x" of a short name); --sweep's handler takes its second value itself.
    std::string_view value = {};
    // What bash completion offers for the (first) value: these choices,
    // separated by '|', or file names, or KEY= for each of these keys (a value
    // KEY=VALUE, whose VALUE is the user's own).
    std::string_view choices = {};
    bool file_value = false;
    std::span<const ReportDetailField> keys = {};
    // The help lines, separated by '\n'. Empty for an option that --help shows on
    // the line of the option before it (--change beside --target).
    std::string_view help = {};
    void (*handle)(CliParse& parse, const std::string& value) = nullptr;
};

// Every option of korax-cli, in the order of --help.
std::span<const CliOption> cli_option_table();

// The option as --help names it: "-q, --quiet", "--crest-factor DB".
std::string cli_option_spelling(const CliOption& option);

// The text of --help: the options of cli_option_table() between a head and
// the exit statuses and examples.
std::string cli_usage();

// The text of --version, as GNU programs write it: the version line, then the
// copyright and the licence.
std::string cli_version_text();

// The two histogram images: all test points and the best 90 %.
inline constexpr std::string_view HISTOGRAM_IMAGE_SETS[] = {"all", "best90"};

// Where --histograms writes the image of one of HISTOGRAM_IMAGE_SETS.
std::string histogram_image_path(const CliOptions& options, std::string_view set);

// Throws UsageError when a file the run would write (-o, a histogram image) is
// one of the input files, under whatever path or link; the measurement would be
// lost. Looks at the file system, so it is apart from the parser.
void check_outputs_are_not_inputs(const CliOptions& options);

}  // namespace korax
