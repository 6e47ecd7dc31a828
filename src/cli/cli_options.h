#pragma once
// Command line of korax-cli.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/settings.h"

namespace korax {

struct CliOptions {
    RunSettings settings;  // every test point is analysed with settings.analysis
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

extern const char* const CLI_USAGE;

}  // namespace korax
