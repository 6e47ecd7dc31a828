// korax-cli: the batch front end. Prints the summary report of the given files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "input/measurement_file.h"
#ifdef KORAX_CLI_HISTOGRAMS
#include "cli/histogram_images.h"
#endif

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_ERROR = 1;
constexpr int EXIT_USAGE = 2;

int fail(int status, const std::string& message) {
    std::cerr << "korax-cli: " << message << '\n';
    return status;
}

bool write_report(const korax::CliOptions& options, const std::string& text) {
    if (!options.output) {
        std::cout << text << std::flush;
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(*options.output, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    korax::CliOptions options;
    try {
        options = korax::parse_cli_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const korax::UsageError& e) {
        return fail(EXIT_USAGE, std::string(e.what()) + " (see korax-cli --help)");
    }
    if (options.help) {
        std::cout << korax::CLI_USAGE;
        return EXIT_OK;
    }

#ifndef KORAX_CLI_HISTOGRAMS
    if (options.histogram_prefix)
        return fail(EXIT_USAGE, "this build cannot draw histograms (built without Qt)");
#endif

    korax::SummaryReport report;
    try {
        report = korax::batch_report(korax::batch_analysis(options), options);
    } catch (const korax::MeasurementFileError& e) {
        return fail(EXIT_FILE_ERROR, e.what());
    } catch (const std::bad_alloc&) {
        return fail(EXIT_FILE_ERROR, "the files are too large to hold in memory");
    }

    errno = 0;
    if (!write_report(options, korax::report_text(report.lines))) {
        const std::string where = options.output ? *options.output : std::string("standard output");
        return fail(EXIT_FILE_ERROR,
                    "cannot write " + where + (errno ? " (" + std::string(std::strerror(errno)) + ")" : ""));
    }

#ifdef KORAX_CLI_HISTOGRAMS
    if (options.histogram_prefix) {
        if (report.last_ST.empty()) {
            std::cerr << "korax-cli: no test point, so no histogram images were written\n";
            return EXIT_OK;
        }
        std::string error;
        if (!korax::write_histogram_images(report, *options.histogram_prefix, options.histograms_as_pdf,
                                           error))
            return fail(EXIT_FILE_ERROR, error);
    }
#endif
    return EXIT_OK;
}
