// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/summary_report.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "korax_version.h"
#include "report/number_text.h"

namespace korax {
namespace {

// Lays out a summary report as lines of text, some marked as underlined, from statistics computed
// elsewhere. Titles, set statistics and the shared file list and settings meet in append_block,
// which fixes the order of the lines; append_two_blocks runs it for the full set, then for the
// best set. write_summary_report does this once for a run, after matching the noise terms to the
// settings, while per_file_report computes statistics for each file in turn. report_text joins
// finished lines into one string.
struct BlockTitles {
    // Owned, because it is put together at run time; the two views below point at string literals.
    std::string heading;
    std::string_view signal_level;
    std::string_view mti;
};

// The two blocks differ in these texts ("ovtave" and "::" included) and in the set.
BlockTitles all_test_points_titles() {
    return {"*** " + program_title() + " - Summary: all testpoints ***", "Signal level:",
            "MTI (mean) per ovtave band:   125    250    500   1000   2000   4000   8000 Hz"};
}

BlockTitles best_set_titles() {
    return {"*** " + program_title() + ", - Summary: Best 90% of STIr ***", "Signal level::",
            "MTI (mean) per octave band:   125    250    500   1000   2000   4000   8000 Hz"};
}

// What both blocks print alike.
struct SharedTexts {
    // References, not copies: the file list and settings must outlive every block printed from
    // them.
    const std::vector<std::string>& files;
    const RunSettings& settings;
};

std::string yes_no(bool on) { return on ? "Yes" : "No"; }

// Lines 5 to 11: every value starts at position 39.
std::string setting_line(std::string_view label, std::string_view value) {
    std::string line(label);
    // Pads or cuts to 38 bytes: "Testpoints:" (11) gets 27 spaces, and a label over 38 would lose
    // its end.
    line.resize(38, ' ');
    line += value;
    return line;
}

// Lines 14 to 16: seven 7-character fields after a 29-character label.
std::string band_row(std::string_view label, const BandValues& values) {
    std::string line(label);
    // 29 + 7 x 7 gives 78 characters, so each value ends under its frequency in the "Octave
    // level:" heading.
    line.resize(29, ' ');
    for (double v : values) line += format_fixed(v, 7, 1);
    return line;
}

// The label is not padded here: callers pass labels of equal length (10 characters) to keep the
// columns aligned.
std::string z_a_line(std::string_view label, double z, double a) {
    return std::string(label) + format_fixed(z, 5, 1) + " dB(Z) / " + format_fixed(a, 5, 1) + " dB(A)";
}

// Only appends, so lines already in `out` stay. The noise terms in `s` must already belong to
// `shared.settings`, as nothing is recomputed here.
void append_block(std::vector<ReportLine>& out, const BlockTitles& titles, const SetStats& s,
                  const SharedTexts& shared) {
    const AnalysisSettings& settings = shared.settings.analysis;
    auto plain = [&out](std::string text) { out.push_back({std::move(text), false}); };
    auto heading = [&out](std::string_view text) { out.push_back({std::string(text), true}); };

    heading(titles.heading);
    plain("Files:");
    for (const std::string& path : shared.files) plain("  - " + path);
    plain("");
    plain(setting_line("Testpoints:", std::to_string(s.n)));
    for (const ReportSetting& setting : report_settings(shared.settings))
        plain(setting_line(setting.label, setting.value));
    plain("");
    heading("Octave level:                    125    250    500   1000   2000   4000   8000 Hz");
    plain(band_row("Signal level in dB (mean):", s.level_mean));
    // This row comes from the settings but the next from `s`: a mean of 65.0 over noise of 40.0
    // reads 25.0 only if both used the same noise levels.
    plain(band_row("Noise level in dB:", settings.noise_levels));
    plain(band_row("Signal-to-noise ratio in dB:", s.snr));
    plain("");
    heading(titles.signal_level);
    plain(z_a_line("Min     = ", s.z_min, s.a_min));
    plain(z_a_line("Max     = ", s.z_max, s.a_max));
    plain(z_a_line("Mean    = ", s.z_mean, s.a_mean));
    plain("");
    heading("Noise level:");
    plain(z_a_line("          ", s.noise_z, s.noise_a));
    plain("");
    heading("Speech Transmission Index (STIr):");
    plain("Min     = " + format_fixed(s.st_min, 5, STIR_DECIMALS));
    plain("Max     = " + format_fixed(s.st_max, 5, STIR_DECIMALS));
    plain("Mean    = " + format_fixed(s.st_mean, 5, STIR_DECIMALS) +
          " (SD=" + format_fixed(s.st_sd, 5, STIR_DECIMALS) + ")");
    plain("");
    for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
        plain("STIr \u2265 " + format_fixed(THRESHOLDS[t], 0, 2) + ": " +
              format_fixed(s.share[t], 0, SHARE_DECIMALS) + "%");
    plain("");
    heading(titles.mti);
    // 26 characters, not 29: the first value then ends at position 33, under "125" in the MTI
    // heading.
    std::string mti_row(26, ' ');
    for (double v : s.mti_mean) mti_row += format_fixed(v, 7, 3);
    plain(std::move(mti_row));
    // Separates this block from whatever follows, the best set's block or the next file's heading.
    plain("");
}

SharedTexts shared_texts(const std::vector<std::string>& files, const RunSettings& settings) {
    return {files, settings};
}

void append_two_blocks(std::vector<ReportLine>& out, const SummaryStats& stats, const SharedTexts& shared) {
    append_block(out, all_test_points_titles(), stats.all, shared);
    append_block(out, best_set_titles(), stats.best90, shared);
}

constexpr std::string_view NO_TESTPOINT_IN_RUN =
    "No complete test point (seven rows) was found in the chosen files.";
constexpr std::string_view NO_TESTPOINT_IN_FILE =
    "No complete test point (seven rows) was found in this file.";

}  // namespace

std::vector<ReportSetting> report_settings(const RunSettings& settings) {
    const AnalysisSettings& analysis = settings.analysis;
    std::vector<ReportSetting> lines;
    // The input signal's switches, its crest factor, then the hearing-related ones.
    const auto add_switches = [&](SwitchGroup group) {
        // Each call scans the whole table, so switches keep table order within their group; one
        // that listed() rejects gets no line.
        for (const CorrectionSwitch& s : CORRECTION_SWITCHES)
            if (s.group == group && listed(analysis, s))
                lines.push_back({s.report_label, yes_no(analysis.*s.field)});
    };
    add_switches(SwitchGroup::input_signal);
    lines.push_back({"Crest factor:", std::to_string(crest_factor_db(analysis.crest)) + " dB"});
    add_switches(SwitchGroup::hearing);
    // The dash takes several bytes in UTF-8, which does no harm in a value: setting_line pads only
    // the label by bytes.
    lines.push_back({"Noise included:", settings.apply_noise ? "Yes" : "No (\u201320 dB input)"});
    lines.push_back({"MTI weighting factors:", "male"});
    return lines;
}

const std::string& program_title() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string title =
        "KORAX v" + std::string(KORAX_VERSION) + ", Post processing App for ZELVANO";
    return title;
}

SummaryReport write_summary_report(PreparedSummary prepared, const std::vector<std::string>& files,
                                   const RunSettings& settings) {
    // Moves the value lists out but leaves prepared.stats in place; from here on, emptiness has to
    // be tested on `report.all`.
    SummaryReport report{.lines = {}, .all = std::move(prepared.all), .best90 = std::move(prepared.best90)};
    if (report.all.STIr.empty()) {
        report.lines.push_back({std::string(NO_TESTPOINT_IN_RUN), false});
        return report;
    }
    // Must come before the blocks are printed: prepare_summary worked with DEFAULT_NOISE_LEVELS,
    // so the signal-to-noise rows could otherwise contradict the printed noise row.
    set_noise_terms(prepared.stats, settings.analysis.noise_levels);
    append_two_blocks(report.lines, prepared.stats, shared_texts(files, settings));
    return report;
}

// `files` needs an entry for every file `origins` counts, and `origins` must describe these same
// `results`; neither is checked here.
std::vector<ReportLine> per_file_report(const std::vector<TestPointResult>& results,
                                        const std::vector<std::string>& files,
                                        const TestPointOrigins& origins, const RunSettings& settings) {
    std::vector<ReportLine> lines;
    const std::span<const TestPointResult> all(results);
    for (std::size_t f = 0; f < origins.file_count(); ++f) {
        lines.push_back({"*** File " + std::to_string(f + 1) + " of " + std::to_string(files.size()) + ": " +
                             files[f] + " ***",
                         true});
        // A view, not a copy: a file that begins at 3 with 2 test points gets results[3] and
        // results[4].
        const std::span<const TestPointResult> own =
            all.subspan(origins.file_begin(f), origins.file_test_points(f));
        // An empty set's statistics are NaN, so one sentence and a blank line replace both blocks.
        if (own.empty()) {
            lines.push_back({std::string(NO_TESTPOINT_IN_FILE), false});
            lines.push_back({"", false});
            continue;
        }
        // A named list of one, so that "Files:" shows this file alone and the reference in
        // SharedTexts stays valid during the call.
        const std::vector<std::string> file{files[f]};
        // The best set is chosen within the file: of 25 test points trunc(2.5) = 2 are dropped and
        // 23 kept. The noise levels go in directly, so no restating is needed.
        append_two_blocks(lines, summary_stats(own, settings.analysis.noise_levels),
                          shared_texts(file, settings));
    }
    return lines;
}

std::string report_text(const std::vector<ReportLine>& lines) {
    std::size_t size = 0;
    // Counts the line breaks too, so the text is allocated once: "ab" and "" need 3 + 1 = 4 bytes.
    for (const ReportLine& line : lines) size += line.text.size() + 1;
    std::string text;
    text.reserve(size);
    for (const ReportLine& line : lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

}  // namespace korax
