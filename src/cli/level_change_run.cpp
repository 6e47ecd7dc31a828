// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/level_change_run.h"

#include <utility>

#include "cli/batch_run.h"
#include "input/selection.h"
#include "report/export_formats.h"
#include "run/level_sweep.h"
#include "run/parallel_batch.h"

namespace korax {
namespace {

ProgressCallback progress_of(ProgressLine* progress, ProgressWork work) {
    return progress ? progress->callback(work) : ProgressCallback();
}

// `report_text` is the ordinary output that the text table follows.
std::string sweep_output(LevelChangeAnalysis& analysis, const std::string& report_text,
                         const CliOptions& options, ProgressLine* progress) {
    const std::vector<SweepRow> rows =
        level_sweep(analysis, options.sweep->offsets_db, progress_of(progress, ProgressWork::sweep));
    // A format without a table is refused with the options.
    return options.format->write_sweep({.change = level_change_name(options.sweep->change),
                                        .rows = rows,
                                        .offset_decimals = options.sweep->decimals,
                                        .report = report_text});
}

std::string target_output(LevelChangeAnalysis& analysis, const CliOptions& options, ProgressLine* progress) {
    const TargetAnswer answer =
        find_level_target(analysis, options.target->target, progress_of(progress, ProgressWork::target));
    return options.format->write_target(answer);  // a format without an answer is refused with the options
}

}  // namespace

LevelChangeOutput level_change_output(const CliOptions& options, ProgressLine* progress) {
    Selection selection = read_batch_selection(options, progress);
    const LevelChangeKind change = options.sweep ? options.sweep->change : options.target->change;
    LevelChangeAnalysis analysis(selection.blocks, options.settings, change, options.jobs);

    LevelChangeOutput out;
    std::string report_text;
    {
        // The ordinary results are let go before the level changes are
        // analysed, so that only one set of results is held at a time.
        AnalyzedRun run;
        run.results = analysis.analyze(0.0);
        run.files = std::move(selection.files);
        run.origins = std::move(selection.origins);
        out.report = batch_report(run, options);
        if (options.sweep && options.format->sweep_after_report)
            report_text = batch_output(run, out.report, options);
    }
    // Each level's statistics on --jobs threads, as the report's.
    on_batch_threads(options.jobs, [&] {
        out.text = options.sweep ? sweep_output(analysis, report_text, options, progress)
                                 : target_output(analysis, options, progress);
    });
    if (progress) progress->erase();
    return out;
}

}  // namespace korax
