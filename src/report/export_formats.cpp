// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/export_formats.h"

#include "report/results_json.h"
#include "report/summary_stats.h"
#include "report/test_point_csv.h"

namespace korax {

std::string report_export(const RunExport& in) {
    const AnalyzedRun& run = in.run;
    std::string text =
        report_text(in.report != nullptr
                        ? in.report->lines
                        : write_summary_report(prepare_summary(run.results), run.files, in.settings).lines);
    if (in.per_file) text += report_text(per_file_report(run.results, run.files, run.origins, in.settings));
    if (in.verdict) {
        // The report's blocks end in an empty line; its line for a run without test points does not.
        if (!text.ends_with("\n\n")) text += '\n';
        text += report_text(acceptance_lines(*in.verdict, in.per_file));
    }
    return text;
}

std::string test_points_csv_export(const RunExport& in) {
    return test_points_csv(in.run.files, in.run.results, in.run.origins);
}

std::string results_json_export(const RunExport& in) {
    const AnalyzedRun& run = in.run;
    if (in.verdict) return results_json(run.files, run.results, run.origins, in.settings, *in.verdict);
    return results_json(run.files, run.results, run.origins, in.settings);
}

std::string sweep_text_export(const SweepExport& in) {
    // The report ends in an empty line, which parts it from the table.
    return std::string(in.report) + sweep_table_text(in.change, in.rows, in.offset_decimals);
}

std::string sweep_csv_export(const SweepExport& in) { return sweep_table_csv(in.rows); }

std::string sweep_json_export(const SweepExport& in) { return sweep_table_json(in.change, in.rows); }

std::string target_text_export(const TargetAnswer& answer) { return target_line(answer) + '\n'; }

std::string target_json_export(const TargetAnswer& answer) { return target_json(answer); }

}  // namespace korax
