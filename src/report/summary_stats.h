// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The statistics of the report's two sets (all test points, best 90 % by STIr),
// the value lists the histograms draw, and the feed that takes them from a
// run's results piece by piece. The report's lines are report/summary_report.h.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "model/analysis.h"
#include "model/bands.h"
#include "report/histogram_data.h"

namespace korax {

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

// The noise terms of both sets (noise_z, noise_a and each band's snr) for the
// band noise levels `noise_levels`.
void set_noise_terms(SummaryStats& stats, const BandValues& noise_levels);

// Whether the best set's value lists are made. Only the histograms draw them,
// and for a long run they are the slowest part of the report's last step.
enum class BestSetLists { made, left_out };

// The part of the report that takes time for a long run (the value lists, the
// best set and both sets' statistics), done where the results are made;
// write_summary_report (report/summary_report.h) adds the lines where the
// settings are known, and takes the noise terms from those.
struct PreparedSummary {
    HistogramSet all;     // all test points, test-point order
    HistogramSet best90;  // best set, test-point order; empty with BestSetLists::left_out
    SummaryStats stats;
};

class SummaryFeed;

// `fed`, when given, was given `results` in order and is used up: it leaves
// only the best set's work (else, as when its count differs, it is not used).
// The same figures to the last bit either way.
PreparedSummary prepare_summary(const std::vector<TestPointResult>& results, SummaryFeed* fed = nullptr,
                                BestSetLists best_lists = BestSetLists::made);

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
    friend PreparedSummary prepare_summary(const std::vector<TestPointResult>& results, SummaryFeed* fed,
                                           BestSetLists best_lists);
    std::unique_ptr<Running> running_;
};

// Indices of the best set: sorted by ascending STIr (stable), the lowest
// trunc(N x 0.1) dropped.
std::vector<std::size_t> best_set_indices(const std::vector<double>& stir);

}  // namespace korax
