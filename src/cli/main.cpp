// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli: the batch front end. Prints the summary report of the given files.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/level_change_run.h"
#include "cli/progress_line.h"
#include "input/measurement_file.h"
#include "output/output_file.h"
#include "platform/platform.h"
#ifdef KORAX_CLI_HISTOGRAMS
#include "cli/histogram_images.h"
#include "cli/pdf_output.h"
#include "pdf/input_digest.h"
#endif

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_VERDICT_FAIL = 3;  // only with --fail-on-verdict

int fail(int status, const std::string& message) {
    std::cerr << "korax-cli: " << message << '\n';
    return status;
}

void write_standard_error(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void write_report(const korax::CliOptions& options, const std::string& text) {
    if (options.output)
        korax::write_file_replacing(*options.output, text);
    else
        korax::write_standard_output(text);
}

// Leaves at once once everything is written: the run's arrays freed one by one
// while the worker threads live cost a page-table change that every core running
// one must hear of, about 10 ms for a million test points; the system takes the
// whole back at once on exit, and the threads with it.
[[noreturn]] void leave(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    korax::platform::return_large_blocks_at_once();
    korax::CliOptions options;
    try {
        // File names arrive as UTF-8 on every platform.
        options = korax::parse_cli_options(korax::platform::utf8_arguments(argc, argv));
        if (!options.help && !options.version) korax::check_outputs_are_not_inputs(options);
    } catch (const korax::UsageError& e) {
        return fail(EXIT_USAGE, std::string(e.what()) + " (see korax-cli --help)");
    }
    if (options.help || options.version) {
        try {
            korax::write_standard_output(options.help ? korax::cli_usage() : korax::cli_version_text());
        } catch (const korax::OutputFileError& e) {
            return fail(EXIT_FILE_ERROR, e.what());
        }
        return EXIT_OK;
    }

#ifndef KORAX_CLI_HISTOGRAMS
    if (options.histogram_prefix)
        return fail(EXIT_USAGE, "this build cannot draw histograms (built without Qt)");
    if (options.format == korax::OutputFormat::pdf)
        return fail(EXIT_USAGE, "this build cannot write a PDF report (built without Qt)");
#else
    const std::string analysed_at =
        options.format == korax::OutputFormat::pdf ? korax::analysis_time_now() : std::string();
#endif

    korax::ProgressLine progress(
        korax::progress_show(options.progress, options.quiet, korax::platform::standard_error_is_terminal()),
        korax::platform::standard_error_columns(), write_standard_error);
    korax::AnalysedRun run;
    korax::SummaryReport report;
    std::optional<korax::Verdict> verdict;
    std::string text;
    try {
        if (options.sweep || options.target) {
            korax::LevelChangeOutput out = korax::level_change_output(options, &progress);
            report = std::move(out.report);
            text = std::move(out.text);
        } else {
            run = korax::batch_analysis(options, &progress);
            report = korax::batch_report(run, options);
            verdict = korax::batch_verdict(run, options);
            text = korax::batch_output(run, report, options, verdict);
        }
    } catch (const korax::MeasurementFileError& e) {
        progress.erase();
        return fail(EXIT_FILE_ERROR, e.what());
    } catch (const std::bad_alloc&) {
        progress.erase();
        return fail(EXIT_FILE_ERROR, "the files are too large to hold in memory");
    }
    progress.erase();

    // A verdict is a result: it fails the run only when asked to.
    const int status = options.fail_on_verdict && verdict && !verdict->pass ? EXIT_VERDICT_FAIL : EXIT_OK;
    try {
#ifdef KORAX_CLI_HISTOGRAMS
        if (options.format == korax::OutputFormat::pdf)
            korax::write_pdf_output(run, report, options, verdict, analysed_at);
        else
#endif
            write_report(options, text);
#ifdef KORAX_CLI_HISTOGRAMS
        if (options.histogram_prefix) {
            if (report.all.STIr.empty()) {
                std::cerr << "korax-cli: no test point, so no histogram images were written\n";
                return status;
            }
            korax::write_histogram_images(report, options);
        }
#endif
    } catch (const korax::OutputFileError& e) {
        return fail(EXIT_FILE_ERROR, e.what());
#ifdef KORAX_CLI_HISTOGRAMS
    } catch (const korax::InputDigestError& e) {
        return fail(EXIT_FILE_ERROR, e.what());
#endif
    }
    leave(status);
}
