// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command line of korax-cli.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/level_change_options.h"
#include "input/measurement_file.h"
#include "model/settings.h"

namespace korax {

// The name of standard input as a FILE, which also names standard output after -o.
inline constexpr std::string_view STANDARD_STREAM = STANDARD_INPUT;

// What korax-cli writes: the summary report, or every test point as CSV or JSON.
enum class OutputFormat { text, csv, json };

struct CliOptions {
    RunSettings settings;  // every test point is analysed with settings.analysis
    std::vector<std::string> files;
    std::optional<std::string> output;            // -o FILE; standard output otherwise (also -o -)
    std::optional<std::string> histogram_prefix;  // --histograms PREFIX
    bool histograms_as_pdf = false;               // --histogram-format pdf
    std::optional<SweepRequest> sweep;            // --sweep signal|noise FROM:TO:STEP
    std::optional<TargetRequest> target;          // --target STIR:PERCENT --change signal|noise
    bool help = false;
    bool version = false;                      // --version: print the version line and stop
    OutputFormat format = OutputFormat::text;  // --format
    bool per_file = false;                     // --per-file: text report only
    unsigned jobs = 0;                         // --jobs N; 0: one thread per core
    bool quiet = false;                        // --quiet: no read notes on standard error
};

// A command line that cannot be carried out; what() is one line for the user.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CliOptions parse_cli_options(const std::vector<std::string>& args);  // args without argv[0]

// The two histogram images: all test points and the best 90 %.
inline constexpr std::string_view HISTOGRAM_IMAGE_SETS[] = {"all", "best90"};

// Where --histograms writes the image of one of HISTOGRAM_IMAGE_SETS.
std::string histogram_image_path(const CliOptions& options, std::string_view set);

// Throws UsageError when a file the run would write (-o, a histogram image) is
// one of the input files, under whatever path or link; the measurement would be
// lost. Looks at the file system, so it is apart from the parser.
void check_outputs_are_not_inputs(const CliOptions& options);

extern const char* const CLI_USAGE;

}  // namespace korax
