// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two-block summary report (all test points, best 90 % by STIr) as lines of
// text, and the two sets of values the histograms draw.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/analysis.h"
#include "model/bands.h"
#include "model/settings.h"
#include "model/test_point_origin.h"
#include "report/histogram_data.h"

namespace korax {

// How the window title and both headings of the report begin:
// "KORAX v1.08, Post processing App for ZELVANO".
const std::string& program_title();

// The settings both blocks print after the number of test points, as label
// ("Crest factor:") and value ("12 dB"), in the report's order.
struct ReportSetting {
    std::string_view label;
    std::string value;
};
std::vector<ReportSetting> report_settings(const RunSettings& settings);

struct ReportLine {
    std::string text;  // UTF-8, no line break
    bool underlined = false;
};

struct SummaryReport {
    std::vector<ReportLine> lines;
    HistogramSet all;     // all test points, test-point order
    HistogramSet best90;  // best set, test-point order
};

// The statistics of one set of test points: every number one block of the
// report prints, unrounded. The exports read them from here so that they are
// the report's numbers to the last bit. For an empty set every value that
// depends on the set is NaN.
struct SetStats {
    std::size_t n = 0;
    BandValues level_mean{};  // dB, mean of S125 .. S8k
    BandValues snr{};         // dB, level_mean minus the band's noise level
    BandValues mti_mean{};    // mean MTI_unw per band
    double z_min = 0, z_max = 0, z_mean = 0;
    double a_min = 0, a_max = 0, a_mean = 0;
    double st_min = 0, st_max = 0, st_mean = 0, st_sd = 0;
    std::array<double, THRESHOLDS.size()> share{};  // percent at or above THRESHOLDS[t]
    double noise_z = 0, noise_a = 0;                // dB(Z), dB(A) of the noise levels
};

// Decimals of the report's STIr figures (Min, Max, Mean, SD) and of its shares.
inline constexpr int STIR_DECIMALS = 3;
inline constexpr int SHARE_DECIMALS = 1;

// A share as SetStats::share holds it: percent of the n test points of a set.
double share_percent(std::size_t at_or_above, std::size_t n);

// The two sets the report summarises, of a whole run or of one file's test points.
struct SummaryStats {
    SetStats all;
    SetStats best90;
};

// `noise_levels` are the band noise levels the report prints.
SummaryStats summary_stats(std::span<const TestPointResult> results, const BandValues& noise_levels);

// The STIr figures of both sets (n, st_min, st_max, st_mean and the shares)
// from each test point's STIr alone, those of summary_stats to the last bit;
// every other figure, the SD too, is left as an empty set has it. For work that
// keeps no more of a result than its STIr, such as each offset of a sweep.
SummaryStats stir_summary_stats(std::span<const double> stir);

// `settings` are those the report prints, as they stand when it is written.
SummaryReport build_summary_report(const std::vector<TestPointResult>& results,
                                   const std::vector<std::string>& files, const RunSettings& settings);

// The report in two steps, so that the part that takes time for a long run (the
// value lists, the best set and both sets' statistics) can be done where the
// results are made, and only the lines where the settings are known: the noise
// terms are taken from the settings the report is written with.
struct PreparedSummary {
    SummaryReport report;  // the two histogram sets; no lines yet
    SummaryStats stats;
};
PreparedSummary prepare_summary(const std::vector<TestPointResult>& results);

// Whether the best set's value lists are made. Only the histograms draw them,
// and for a long run they are the slowest part of the report's last step.
enum class BestSetLists { made, left_out };

// The part of the report that reads each result once in test-point order: the
// value lists of all test points and their sums and ranges. Fed a run's
// results piece by piece while later pieces are analysed (korax-cli), it leaves
// the report only the best set's work.
class SummaryFeed {
public:
    SummaryFeed();
    ~SummaryFeed();
    SummaryFeed(SummaryFeed&&) noexcept;
    SummaryFeed& operator=(SummaryFeed&&) noexcept;

    void reserve(std::size_t results);                   // room for this many in all
    void add(std::span<const TestPointResult> results);  // the run's next results
    std::size_t size() const;                            // results fed

private:
    struct Running;
    friend PreparedSummary prepare_summary(const std::vector<TestPointResult>& results, SummaryFeed&& fed,
                                           BestSetLists best_lists);
    std::unique_ptr<Running> running_;
};

// prepare_summary(results), where `fed` was given `results` in order (else, as
// when its count differs, it is not used); the same figures to the last bit.
// With BestSetLists::left_out the report's best90 lists stay empty.
PreparedSummary prepare_summary(const std::vector<TestPointResult>& results, SummaryFeed&& fed,
                                BestSetLists best_lists = BestSetLists::made);
SummaryReport write_summary_report(PreparedSummary prepared, const std::vector<std::string>& files,
                                   const RunSettings& settings);

// The same two blocks for each file of the run on its own, in selection order,
// each pair after a heading that names the file.
std::vector<ReportLine> per_file_report(const std::vector<TestPointResult>& results,
                                        const std::vector<std::string>& files,
                                        const TestPointOrigins& origins, const RunSettings& settings);

// Every line followed by "\n"; the underline marks are dropped.
std::string report_text(const std::vector<ReportLine>& lines);

// Indices of the best set: sorted by ascending STIr (stable), the lowest
// trunc(N x 0.1) dropped.
std::vector<std::size_t> best_set_indices(const std::vector<double>& stir);

}  // namespace korax
