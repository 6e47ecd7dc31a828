#pragma once
// Command line of korax-cli.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/analysis.h"
#include "report/summary_report.h"

namespace korax {

struct CliOptions {
    AnalysisSettings settings;  // what every test point is analysed with
    bool apply_noise = true;    // only for the report's "Noise included:" line
    std::vector<std::string> files;
    std::optional<std::string> output;            // -o FILE; standard output otherwise
    std::optional<std::string> histogram_prefix;  // --histograms PREFIX
    bool histograms_as_pdf = false;               // --histogram-format pdf
    bool help = false;
};

// A command line that cannot be carried out; what() is one line for the user.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CliOptions parse_cli_options(const std::vector<std::string>& args);  // args without argv[0]

// The report settings of a batch run: the window's settings record plus the noise switch.
ReportSettings report_settings(const CliOptions& options);

extern const char* const CLI_USAGE;

}  // namespace korax
