#include "cli/level_change_run.h"

#include <utility>

#include "cli/batch_run.h"
#include "input/selection.h"
#include "run/level_sweep.h"

namespace korax {
namespace {

std::string sweep_output(LevelChangeAnalysis& analysis, const AnalysedRun& run, const SummaryReport& report,
                         const CliOptions& options) {
    const std::vector<SweepRow> rows = level_sweep(analysis, options.sweep->offsets_db);
    const std::string_view change = level_change_name(options.sweep->change);
    switch (options.format) {
    case OutputFormat::csv:
        return sweep_table_csv(rows);
    case OutputFormat::json:
        return sweep_table_json(change, rows);
    case OutputFormat::text:
        break;
    }
    // The report ends in an empty line, which parts it from the table.
    return batch_output(run, report, options) + sweep_table_text(change, rows, options.sweep->decimals);
}

std::string target_output(LevelChangeAnalysis& analysis, const CliOptions& options) {
    const TargetAnswer answer = find_level_target(analysis, options.target->target);
    return options.format == OutputFormat::json ? target_json(answer) : target_line(answer) + '\n';
}

}  // namespace

LevelChangeOutput level_change_output(const CliOptions& options) {
    Selection selection = read_selection(options.files);
    const LevelChangeKind change = options.sweep ? options.sweep->change : options.target->change;
    LevelChangeAnalysis analysis(selection.blocks, options.settings, change);

    AnalysedRun run;
    run.results = analysis.analyse(0.0);
    run.files = std::move(selection.files);
    run.origins = std::move(selection.origins);
    LevelChangeOutput out;
    out.report = batch_report(run, options);
    out.text =
        options.sweep ? sweep_output(analysis, run, out.report, options) : target_output(analysis, options);
    return out;
}

}  // namespace korax
