// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli: the batch front end. Prints the summary report of the given files.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/level_change_run.h"
#include "cli/progress_line.h"
#include "input/measurement_file.h"
#include "output/output_file.h"
#include "platform/platform.h"
#include "text/message_text.h"
#ifdef KORAX_CLI_HISTOGRAMS
#include "cli/graphics_module.h"
#endif

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_VERDICT_FAIL = 3;  // only with --fail-on-verdict

void write_standard_error(std::string_view text) {
    korax::platform::write_standard_text(korax::platform::StandardText::error, text);
}

int fail(int status, const std::string& message) {
    write_standard_error("korax-cli: " + message + '\n');
    return status;
}

// Standard output cannot wait for the other outputs: the report comes first.
void write_report(const korax::CliOptions& options, const std::string& text, korax::OutputSet& outputs) {
    if (options.output)
        outputs.add(*options.output, text);
    else
        korax::write_standard_output(text);
}

// Leaves at once once everything is written: the run's arrays freed one by one
// while the worker threads live cost a page-table change that every core running
// one must hear of; the system takes the whole back at once on exit, and the
// threads with it. The largest arrays' pages are given back on all threads just
// before (discard_batch_arrays): exit would free them on one, which takes longer.
[[noreturn]] void leave(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// The file arguments with their wildcards expanded where the shell leaves that
// to the program; the first pattern that matches no file when there is one.
std::optional<std::string> expand_file_patterns(std::vector<std::string>& files) {
    std::vector<std::string> named;
    for (const std::string& argument : files) {
        std::vector<std::string> matches = korax::platform::files_named_by(argument);
        if (matches.empty()) return argument;
        named.insert(named.end(), matches.begin(), matches.end());
    }
    files = std::move(named);
    return std::nullopt;
}

// The options, or the exit status when they are wrong or asked only for the
// help or the version, which are then written.
std::optional<int> read_options(int argc, char** argv, korax::CliOptions& options) {
    try {
        // File names arrive as UTF-8 on every platform.
        options = korax::parse_cli_options(korax::platform::utf8_arguments(argc, argv));
        if (!options.help && !options.version) {
            if (const std::optional<std::string> unmatched = expand_file_patterns(options.files))
                return fail(EXIT_FILE_ERROR, "no file matches " + korax::message_text(*unmatched));
            korax::check_outputs_are_not_inputs(options);
        }
    } catch (const korax::UsageError& e) {
        return fail(EXIT_USAGE, std::string(e.what()) + " (see korax-cli --help)");
    }
    if (!options.help && !options.version) return std::nullopt;
    try {
        korax::write_standard_output(options.help ? korax::cli_usage() : korax::cli_version_text());
    } catch (const korax::OutputFileError& e) {
        return fail(EXIT_FILE_ERROR, e.what());
    }
    return EXIT_OK;
}

struct BatchResult {
    korax::FedRun run;
    korax::SummaryReport report;
    std::optional<korax::Verdict> verdict;
    std::string text;
};

BatchResult analyze(const korax::CliOptions& options, korax::ProgressLine& progress) {
    BatchResult result;
    if (options.sweep || options.target) {
        korax::LevelChangeOutput out = korax::level_change_output(options, &progress);
        result.report = std::move(out.report);
        result.text = std::move(out.text);
    } else {
        result.run = korax::batch_analysis(options, &progress);
        result.report = korax::batch_report(result.run, options);
        result.verdict = korax::batch_verdict(result.run, options);
        result.text = korax::batch_output(result.run, result.report, options, result.verdict);
    }
    return result;
}

#ifdef KORAX_CLI_HISTOGRAMS
// The graphics module's drawings; what they could not write is thrown.
void drawn(const korax::GraphicsFailure& failure) {
    if (!failure.empty()) throw korax::GraphicsModuleError(failure);
}
#endif

// Writes the output and the histogram images, the files of them replaced
// together or not at all; the exit status when that failed.
std::optional<int> write_outputs(const korax::CliOptions& options, const BatchResult& result,
                                 [[maybe_unused]] const std::string& analyzed_at) {
    try {
        korax::OutputSet outputs;
#ifdef KORAX_CLI_HISTOGRAMS
        std::vector<korax::DrawnFile> drawings;
        if (options.format->drawn_with_qt)
            drawn(korax::graphics_module().draw_pdf_report(result.run, result.report, options, result.verdict,
                                                           analyzed_at, drawings));
        else
#endif
            write_report(options, result.text, outputs);
#ifdef KORAX_CLI_HISTOGRAMS
        if (options.histogram_prefix && result.report.all.STIr.empty())
            write_standard_error("korax-cli: no test point, so no histogram images were written\n");
        else if (options.histogram_prefix)
            drawn(korax::graphics_module().draw_histogram_images(result.report, options, drawings));
        for (const korax::DrawnFile& file : drawings) outputs.add(file.path, file.bytes);
#endif
        outputs.commit();
#ifdef KORAX_CLI_HISTOGRAMS
    } catch (const korax::GraphicsModuleError& e) {
        return fail(EXIT_FILE_ERROR, e.what());
#endif
    } catch (const korax::OutputFileError& e) {
        return fail(EXIT_FILE_ERROR, e.what());
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    korax::platform::return_large_blocks_at_once();
    korax::CliOptions options;
    if (const std::optional<int> status = read_options(argc, argv, options)) return *status;

#ifndef KORAX_CLI_HISTOGRAMS
    if (options.histogram_prefix)
        return fail(EXIT_USAGE, "this build cannot draw histograms (built without Qt)");
    if (options.format->drawn_with_qt)
        return fail(EXIT_USAGE, "this build cannot write a PDF report (built without Qt)");
    const std::string analyzed_at;
#else
    // Loaded before the analysis, so that a missing module is told at once.
    std::string analyzed_at;
    if (options.format->drawn_with_qt || options.histogram_prefix) {
        try {
            const korax::GraphicsModule& graphics = korax::graphics_module();
            if (options.format->drawn_with_qt) analyzed_at = graphics.analysis_time_now();
        } catch (const korax::GraphicsModuleError& e) {
            return fail(EXIT_FILE_ERROR, e.what());
        }
    }
#endif

    korax::ProgressLine progress(
        korax::progress_show(options.progress, options.quiet, korax::platform::standard_error_is_terminal()),
        korax::platform::standard_error_columns(), write_standard_error);
    BatchResult result;
    try {
        result = analyze(options, progress);
    } catch (const korax::MeasurementFileError& e) {
        progress.erase();
        return fail(EXIT_FILE_ERROR, e.what());
    } catch (const std::bad_alloc&) {
        progress.erase();
        return fail(EXIT_FILE_ERROR, "the files are too large to hold in memory");
    }
    progress.erase();

    // A verdict is a result: it fails the run only when asked to.
    const int status =
        options.fail_on_verdict && result.verdict && !result.verdict->pass ? EXIT_VERDICT_FAIL : EXIT_OK;
    if (const std::optional<int> failed = write_outputs(options, result, analyzed_at)) return *failed;
    korax::discard_batch_arrays(result.run, result.report, options.jobs);
    leave(status);
}
