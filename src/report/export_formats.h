// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The formats a finished run is written in, one row each: what korax-cli's
// --format offers (its values, help, completion and option checks), how a
// batch run and a level change are written in it, and what the window's
// results menu saves. A new format is a writer and a row.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/analyzed_run.h"
#include "model/settings.h"
#include "report/acceptance.h"
#include "report/level_sweep_table.h"
#include "report/summary_report.h"

namespace korax {

// What every writer of a run takes.
struct RunExport {
    const AnalyzedRun& run;
    const RunSettings& settings;       // as the report printed them
    const Verdict* verdict = nullptr;  // of the acceptance rules; none without a rule
    // The run's summary report, whose lines the text repeats; made from the run when not given.
    const SummaryReport* report = nullptr;
    bool per_file = false;  // the text: each file's own report after the whole run's
};

// What a writer of --sweep's table takes: the rows of every offset.
struct SweepExport {
    std::string_view change;  // the levels that moved: "signal" or "noise"
    const std::vector<SweepRow>& rows;
    int offset_decimals = 1;
    std::string_view report = {};  // the run's own output, which a table after the report follows
};

using RunWriter = std::string (*)(const RunExport&);
using SweepWriter = std::string (*)(const SweepExport&);
using TargetWriter = std::string (*)(const TargetAnswer&);

// Where a format gives the verdict of acceptance rules.
enum class VerdictShown {
    none,           // it cannot give one
    asked,          // of the whole run, and of each file only when asked (--per-file)
    with_each_file  // of the whole run and of each file, always
};

struct ExportFormat {
    std::string_view name;  // --format's value: "csv"
    std::string_view help;  // what --format's help says it writes
    // Null for the PDF report, which is drawn with Qt (pdf/pdf_report.h; in
    // korax-cli by its graphics module) from the same run and verdict.
    RunWriter write = nullptr;
    bool drawn_with_qt = false;  // the PDF report; its `write` is null
    // --sweep's table; null: none in this format. korax-cli refuses a level
    // change only in a format drawn with Qt: every other one has this table.
    SweepWriter write_sweep = nullptr;
    bool sweep_after_report = false;      // the table follows the run's own output, else stands alone
    TargetWriter write_target = nullptr;  // --target's answer; null: none in this format
    VerdictShown verdict = VerdictShown::none;
    // Why --per-file is refused: what holds each file's figures instead. Empty
    // where --per-file is allowed.
    std::string_view per_file_elsewhere = {};
    // The run keeps what the reader noted, the empty fields, the inputs' digests
    // and the best set's value lists (the PDF report lists and draws them).
    bool needs_read_record = false;
};

// The summary report (with each file's and the verdict's blocks after it), every
// test point as CSV, the whole run as JSON (testpoint_csv.h, results_json.h).
std::string report_export(const RunExport& in);
std::string test_points_csv_export(const RunExport& in);
std::string results_json_export(const RunExport& in);

// --sweep's table (level_sweep_table.h), after the report for the text.
std::string sweep_text_export(const SweepExport& in);
std::string sweep_csv_export(const SweepExport& in);
std::string sweep_json_export(const SweepExport& in);

// --target's answer: its line with a line break, or its JSON document.
std::string target_text_export(const TargetAnswer& answer);
std::string target_json_export(const TargetAnswer& answer);

// In the order of --format's help; the first is the default.
inline constexpr std::array<ExportFormat, 4> EXPORT_FORMATS = {{
    {.name = "text",
     .help = "the summary report",
     .write = &report_export,
     .write_sweep = &sweep_text_export,
     .sweep_after_report = true,
     .write_target = &target_text_export,
     .verdict = VerdictShown::asked},
    {.name = "csv",
     .help = "one row per test point",
     .write = &test_points_csv_export,
     .write_sweep = &sweep_csv_export,
     .per_file_elsewhere = "the JSON document always has per_file"},
    {.name = "json",
     .help = "settings, test points and statistics",
     .write = &results_json_export,
     .write_sweep = &sweep_json_export,
     .write_target = &target_json_export,
     .verdict = VerdictShown::with_each_file,
     .per_file_elsewhere = "the JSON document always has per_file"},
    {.name = "pdf",
     .help = "the report as A4 pages with the histograms, every test point and the SHA-256 of each input "
             "file (needs -o FILE)",
     .drawn_with_qt = true,
     .verdict = VerdictShown::with_each_file,
     .per_file_elsewhere = "the PDF report always has a table per file",
     .needs_read_record = true},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < EXPORT_FORMATS.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (EXPORT_FORMATS[i].name == EXPORT_FORMATS[j].name) return false;
        return true;
    }(),
    "each export format has a name of its own");

// The row named `name`; null for none.
constexpr const ExportFormat* export_format(std::string_view name) {
    for (const ExportFormat& format : EXPORT_FORMATS)
        if (format.name == name) return &format;
    return nullptr;
}

}  // namespace korax
