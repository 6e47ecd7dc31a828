// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_run.h"

#include "input/read_notes.h"
#include "platform/platform.h"

#include "report/export_formats.h"
#include "run/analysis_loop.h"
#include "run/parallel_batch.h"

namespace korax {

namespace {

void say_read_notes(const Selection& selection, const CliOptions& options, ProgressLine* progress) {
    if (progress) progress->erase();
    if (options.quiet) return;
    for (const std::string& line : read_note_lines(selection))
        platform::write_standard_text(platform::StandardText::error, "korax-cli: " + line + '\n');
}

ProgressCallback reading_progress(ProgressLine* progress) {
    return progress ? progress->callback(ProgressWork::reading) : ProgressCallback();
}

}  // namespace

Selection read_batch_selection(const CliOptions& options, ProgressLine* progress) {
    Selection selection = read_files(options.files, options.jobs, reading_progress(progress));
    say_read_notes(selection, options, progress);
    return selection;
}

FedRun batch_analysis(const CliOptions& options, ProgressLine* progress) {
    // The PDF report lists what the reader noted below its table of test points,
    // and the size and SHA-256 of each input as it was read; a verdict names the
    // test points it judged that have an empty field.
    const bool keep_notes = options.format->needs_read_record;
    const bool list_empty_fields = keep_notes || !options.rules.empty();
    std::vector<std::string> notes;
    std::vector<EmptyFieldOrigin> empty_fields;
    const BatchReadExtras extras{.list_empty_fields = list_empty_fields, .digest = keep_notes};
    FedRun run = analyze_files(
        options.files, options.settings.analysis, options.jobs,
        [&](const Selection& selection) {
            say_read_notes(selection, options, progress);
            if (keep_notes) notes = read_note_lines(selection);
            if (list_empty_fields) empty_fields = empty_field_origins(selection);
        },
        reading_progress(progress), extras);
    run.read_notes = std::move(notes);
    run.empty_fields = std::move(empty_fields);
    return run;
}

namespace {

SummaryReport summary_report(const AnalyzedRun& run, const CliOptions& options, SummaryFeed* fed) {
    // The histogram images and the PDF report draw the best set's lists; nothing else reads them.
    const BestSetLists best_lists = options.histogram_prefix || options.format->needs_read_record
                                        ? BestSetLists::made
                                        : BestSetLists::left_out;
    SummaryReport report;
    on_batch_threads(options.jobs, [&] {
        report =
            write_summary_report(prepare_summary(run.results, fed, best_lists), run.files, options.settings);
    });
    return report;
}

}  // namespace

SummaryReport batch_report(const AnalyzedRun& run, const CliOptions& options) {
    return summary_report(run, options, nullptr);
}

SummaryReport batch_report(const FedRun& run, const CliOptions& options) {
    // What the analysis fed the report is taken once; a second report of the
    // same run starts from the results (prepare_summary sees the feed empty).
    return summary_report(run, options, run.summary_feed.get());
}

std::optional<Verdict> batch_verdict(const AnalyzedRun& run, const CliOptions& options) {
    if (options.rules.empty()) return std::nullopt;
    // The JSON document and the PDF report's table of files always show each file's.
    const bool per_file = options.per_file || options.format->verdict == VerdictShown::with_each_file;
    std::optional<Verdict> verdict;
    on_batch_threads(options.jobs, [&] {
        verdict = judge_run(options.rules, run,
                            {.per_file = per_file, .judge_incomplete = options.judge_incomplete});
    });
    return verdict;
}

std::string batch_output(const AnalyzedRun& run, const SummaryReport& report, const CliOptions& options,
                         const std::optional<Verdict>& verdict) {
    // The statistics of the exports and of each file on --jobs threads, as the report's.
    std::string text;
    const ExportFormat& format = *options.format;
    if (format.drawn_with_qt) return text;
    on_batch_threads(options.jobs, [&] {
        text = format.write({.run = run,
                             .settings = options.settings,
                             .verdict = verdict ? &*verdict : nullptr,
                             .report = &report,
                             .per_file = options.per_file});
    });
    return text;
}

std::string batch_output(const AnalyzedRun& run, const SummaryReport& report, const CliOptions& options) {
    return batch_output(run, report, options, batch_verdict(run, options));
}

void discard_batch_arrays(AnalyzedRun& run, SummaryReport& report, unsigned jobs) {
    const auto discard = [jobs](auto& array) {
        discard_pages(array.data(), array.capacity() * sizeof(array[0]), jobs);
    };
    discard(run.results);
    for (HistogramSet* set : {&report.all, &report.best90})
        for (std::vector<double>* list : {&set->STIr, &set->Z, &set->A}) discard(*list);
}

}  // namespace korax
