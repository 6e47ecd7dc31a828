// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/summary_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/levels.h"
#include "model/settings.h"
#include "report/report_threads.h"
#include "report/stir_order.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Smallest, largest and sum of a list; any NaN makes all three NaN, so the
// result does not depend on where the NaN stands (std::min would).
class Range {
public:
    void add(double v) {
        if (std::isnan(v)) {
            has_nan_ = true;
            return;
        }
        min_ = std::min(min_, v);
        max_ = std::max(max_, v);
        sum_ += v;
    }
    double min() const { return has_nan_ ? NaN : min_; }
    double max() const { return has_nan_ ? NaN : max_; }
    double mean(std::size_t n) const { return has_nan_ ? NaN : sum_ / static_cast<double>(n); }

private:
    double min_ = std::numeric_limits<double>::infinity();
    double max_ = -std::numeric_limits<double>::infinity();
    double sum_ = 0.0;
    bool has_nan_ = false;
};

SetStats empty_set_stats() {
    SetStats s;
    s.level_mean.fill(NaN);
    s.snr.fill(NaN);
    s.mti_mean.fill(NaN);
    s.z_min = s.z_max = s.z_mean = NaN;
    s.a_min = s.a_max = s.a_mean = NaN;
    s.st_min = s.st_max = s.st_mean = s.st_sd = NaN;
    s.share.fill(NaN);
    return s;
}

// What a set's statistics take from the noise levels the report prints.
void set_noise_terms(SetStats& s, const BandValues& noise_levels) {
    s.noise_z = total_level(noise_levels);
    s.noise_a = total_level(noise_levels, A_WEIGHTING);
    if (s.n == 0) return;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) s.snr[k] = s.level_mean[k] - noise_levels[k];
}

// Test points a thread copies or gathers at least.
constexpr std::size_t GRAIN = 16384;

// STIr, Z and A of a run's test points in test-point order: 24 bytes a test
// point where a result takes 136, so the passes that need only these read less.
void copy_columns(std::span<const TestPointResult> results, HistogramSet& columns) {
    const std::size_t n = results.size();
    report_threads::side_by_side([&] { columns.STIr.resize(n); }, [&] { columns.Z.resize(n); },
                                 [&] { columns.A.resize(n); });
    report_threads::for_each_piece(n, GRAIN, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            columns.STIr[i] = results[i].STIr;
            columns.Z[i] = results[i].Z;
            columns.A[i] = results[i].A;
        }
    });
}

// The running values of one set's statistics, in groups that read different
// data: each group is fed the set's test points in test-point order by one loop
// on one thread, so its sums are those of a single loop over the set. A group
// fills a cache line of its own, as groups may run on different threads.
struct alignas(64) BandSums {
    BandValues levels{}, mti{};
    void add(const TestPointResult& r) {
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            levels[k] += r.SPLs[k];
            mti[k] += r.MTI_unw[k];
        }
    }
};

struct alignas(64) LevelRanges {
    Range z, a;
    void add(double z_level, double a_level) {
        z.add(z_level);
        a.add(a_level);
    }
};

struct alignas(64) StirRunning {
    Range st;
    std::array<std::size_t, THRESHOLDS.size()> at_or_above{};
    void add(double v) {
        st.add(v);
        for (std::size_t t = 0; t < THRESHOLDS.size(); ++t) at_or_above[t] += v >= THRESHOLDS[t] ? 1 : 0;
    }
};

// One set's running values, and the sum of squares for its SD.
struct SetRunning {
    BandSums sums;
    LevelRanges levels;
    StirRunning stir;
    double squares = 0.0;
};

// The STIr figures of a set of n > 0 test points but its SD.
void set_stir_figures(SetStats& s, const StirRunning& r, std::size_t n) {
    s.st_min = r.st.min(), s.st_max = r.st.max(), s.st_mean = r.st.mean(n);
    // A NaN STIr is neither above nor below a threshold: the share is unknown.
    const bool st_unknown = std::isnan(s.st_mean);
    for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
        s.share[t] = st_unknown ? NaN : share_percent(r.at_or_above[t], n);
}

SetStats finished(const SetRunning& r, std::size_t n, const BandValues& noise_levels) {
    SetStats s = empty_set_stats();
    s.n = n;
    if (n == 0) {
        set_noise_terms(s, noise_levels);
        return s;
    }
    const double count = static_cast<double>(n);
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        s.level_mean[k] = r.sums.levels[k] / count;
        s.mti_mean[k] = r.sums.mti[k] / count;
    }
    set_noise_terms(s, noise_levels);
    s.z_min = r.levels.z.min(), s.z_max = r.levels.z.max(), s.z_mean = r.levels.z.mean(n);
    s.a_min = r.levels.a.min(), s.a_max = r.levels.a.max(), s.a_mean = r.levels.a.mean(n);
    set_stir_figures(s, r.stir, n);
    s.st_sd = std::sqrt(r.squares / count);  // population SD: divided by n
    return s;
}

}  // namespace

double share_percent(std::size_t at_or_above, std::size_t n) {
    return static_cast<double>(at_or_above) / static_cast<double>(n) * 100.0;
}

void set_noise_terms(SummaryStats& stats, const BandValues& noise_levels) {
    set_noise_terms(stats.all, noise_levels);
    set_noise_terms(stats.best90, noise_levels);
}

namespace {

// N x 0.1 truncated, which equals N / 10 for every N: the lowest ranks dropped.
std::size_t best_set_cutoff(std::size_t n) { return static_cast<std::size_t>(static_cast<double>(n) * 0.1); }

std::vector<std::size_t> kept_indices(const StirOrder& order) {
    const std::size_t cutoff = best_set_cutoff(order.size());
    std::vector<std::size_t> best(order.size() - cutoff);
    report_threads::for_each_piece(best.size(), GRAIN, [&](std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j) best[j] = order.index(cutoff + j);
    });
    return best;
}

// The best set's members, marked once on all threads for the loops that skip
// the others, and where each piece of GRAIN test points starts in its lists.
struct BestMembers {
    std::unique_ptr<std::uint8_t[]> in;  // 1 for a member; not zero-filled first
    std::vector<std::size_t> first;      // members before each piece, and all of them last
};

// Every test point from the first kept one up; all of them while none is
// dropped. In one pass: those whose keys' top bits are above the cut's are in,
// those below out, and the few that share them are ranked afterwards.
BestMembers best_members(std::span<const double> stir, const StirKeyCounts& counts) {
    const std::size_t n = stir.size();
    const std::size_t cutoff = best_set_cutoff(n);
    const std::size_t pieces = (n + GRAIN - 1) / GRAIN;
    BestMembers members{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[n]),
                        std::vector<std::size_t>(pieces + 1, 0)};
    const TopBucket cut = cutoff < n ? top_bucket_of(counts, cutoff) : TopBucket{0, 0};
    std::vector<std::vector<StirRank>> at_cut(pieces);
    report_threads::for_each_index(pieces, [&](std::size_t p) {
        std::size_t kept = 0;
        for (std::size_t i = p * GRAIN; i < std::min(n, (p + 1) * GRAIN); ++i) {
            const std::uint64_t key = stir_order_key(stir[i]);
            const std::size_t top = StirKeyCounts::top(key);
            if (top == cut.top && cutoff != 0) at_cut[p].push_back({key, i});
            const bool in = top > cut.top || cutoff == 0;
            members.in[i] = in ? 1 : 0;
            kept += in ? 1 : 0;
        }
        members.first[p + 1] = kept;
    });
    if (cutoff != 0) {
        std::vector<StirRank> shared_top = std::move(at_cut[0]);
        for (std::size_t p = 1; p < pieces; ++p)
            shared_top.insert(shared_top.end(), at_cut[p].begin(), at_cut[p].end());
        const auto first_kept = shared_top.begin() + static_cast<std::ptrdiff_t>(cutoff - cut.below);
        std::nth_element(shared_top.begin(), first_kept, shared_top.end());
        for (auto r = first_kept; r != shared_top.end(); ++r) {
            members.in[r->index] = 1;
            ++members.first[r->index / GRAIN + 1];
        }
    }
    for (std::size_t p = 0; p < pieces; ++p) members.first[p + 1] += members.first[p];
    return members;
}

// The best set's value lists in test-point order; `best` may be sized already.
void gather_best_lists(const HistogramSet& all, const BestMembers& members, HistogramSet& best) {
    const std::size_t n = all.STIr.size();
    const std::size_t n_best = members.first.back();
    report_threads::side_by_side([&] { best.STIr.resize(n_best); }, [&] { best.Z.resize(n_best); },
                                 [&] { best.A.resize(n_best); });
    report_threads::for_each_index(members.first.size() - 1, [&](std::size_t p) {
        std::size_t j = members.first[p];
        for (std::size_t i = p * GRAIN; i < std::min(n, (p + 1) * GRAIN); ++i) {
            if (members.in[i] == 0) continue;
            best.STIr[j] = all.STIr[i];
            best.Z[j] = all.Z[i];
            best.A[j] = all.A[i];
            ++j;
        }
    });
}

// The best set's running values and, unless they were fed already
// (SUMMED_ALL), those of all test points: every sum, range and count one loop
// in test-point order, as on one thread, each loop feeding both sets as it
// runs; only the loops run side by side, beside the best set's lists when
// asked for. `all` are the value lists of every test point.
template <bool SUMMED_ALL>
void run_sets(std::span<const TestPointResult> results, const HistogramSet& all, const StirKeyCounts& counts,
              SetRunning& all_running, SetRunning& best_running, HistogramSet* best_lists) {
    const std::size_t size = results.size();
    const BestMembers members = best_members(all.STIr, counts);
    const std::uint8_t* const in_best = members.in.get();
    // Each loop runs on copies of the running values, which the compiler may
    // keep in registers: it cannot tell the originals from the values read.
    const auto band_sums = [&] {
        BandSums every = all_running.sums, best = best_running.sums;
        for (std::size_t i = 0; i < size; ++i) {
            if (!SUMMED_ALL) every.add(results[i]);
            if (in_best[i] != 0) best.add(results[i]);
        }
        if (!SUMMED_ALL) all_running.sums = every;
        best_running.sums = best;
    };
    const auto level_ranges = [&] {
        LevelRanges every = all_running.levels, best = best_running.levels;
        for (std::size_t i = 0; i < size; ++i) {
            if (!SUMMED_ALL) every.add(all.Z[i], all.A[i]);
            if (in_best[i] != 0) best.add(all.Z[i], all.A[i]);
        }
        if (!SUMMED_ALL) all_running.levels = every;
        best_running.levels = best;
    };
    const auto squares = [&](const SetRunning& running, std::size_t n, bool members_only) {
        const double mean = running.stir.st.mean(n);
        double sum = 0.0;
        for (std::size_t i = 0; i < size; ++i) {
            if (members_only && in_best[i] == 0) continue;
            const double d = all.STIr[i] - mean;
            sum += d * d;
        }
        return sum;
    };
    const auto all_squares = [&] { all_running.squares = squares(all_running, size, false); };
    const auto stir_figures = [&] {
        StirRunning every = all_running.stir, best = best_running.stir;
        for (std::size_t i = 0; i < size; ++i) {
            if (!SUMMED_ALL) every.add(all.STIr[i]);
            if (in_best[i] != 0) best.add(all.STIr[i]);
        }
        if (!SUMMED_ALL) all_running.stir = every;  // read by all_squares beside
        best_running.stir = best;
        best_running.squares = squares(best_running, members.first.back(), true);
        if (!SUMMED_ALL) all_squares();
    };
    const auto lists = [&] {
        if (best_lists != nullptr) gather_best_lists(all, members, *best_lists);
    };
    if constexpr (SUMMED_ALL)
        report_threads::side_by_side(band_sums, level_ranges, stir_figures, all_squares, lists);
    else
        report_threads::side_by_side(band_sums, level_ranges, stir_figures, lists);
}

// Both sets' statistics from the value lists of all test points.
SummaryStats stats_of(std::span<const TestPointResult> results, const HistogramSet& all,
                      const BandValues& noise_levels, HistogramSet* best_lists) {
    const StirKeyCounts counts(all.STIr);
    SetRunning all_running, best_running;
    run_sets<false>(results, all, counts, all_running, best_running, best_lists);
    const std::size_t n = results.size();
    return {finished(all_running, n, noise_levels),
            finished(best_running, n - best_set_cutoff(n), noise_levels)};
}

}  // namespace

struct SummaryFeed::Running {
    HistogramSet all;  // the value lists of every test point fed
    SetRunning sums;
    StirKeyCounts counts;
};

SummaryFeed::SummaryFeed() : running_(std::make_unique<Running>()) {}
SummaryFeed::~SummaryFeed() = default;
SummaryFeed::SummaryFeed(SummaryFeed&&) noexcept = default;
SummaryFeed& SummaryFeed::operator=(SummaryFeed&&) noexcept = default;

void SummaryFeed::reserve(std::size_t results) {
    // The best set's lists are made only at the end, once the reader's pieces are
    // gone: sized beside the analysis, they would add to the peak.
    HistogramSet& all = running_->all;
    for (std::vector<double>* list : {&all.STIr, &all.Z, &all.A}) list->reserve(results);
}

void SummaryFeed::add(std::span<const TestPointResult> results) {
    Running& r = *running_;
    for (const TestPointResult& p : results) {
        r.all.STIr.push_back(p.STIr);
        r.all.Z.push_back(p.Z);
        r.all.A.push_back(p.A);
        r.sums.sums.add(p);
        r.sums.levels.add(p.Z, p.A);
        r.sums.stir.add(p.STIr);
        r.counts.add(p.STIr);
    }
}

std::size_t SummaryFeed::size() const { return running_ ? running_->all.STIr.size() : 0; }

std::vector<std::size_t> best_set_indices(const std::vector<double>& stir) {
    return kept_indices(StirOrder(stir));
}

SummaryStats summary_stats(std::span<const TestPointResult> results, const BandValues& noise_levels) {
    HistogramSet columns;
    copy_columns(results, columns);
    return stats_of(results, columns, noise_levels, nullptr);
}

SummaryStats stir_summary_stats(std::span<const double> stir) {
    const std::size_t n = stir.size();
    const std::size_t cutoff = best_set_cutoff(n);
    const BestMembers members = best_members(stir, StirKeyCounts(stir));
    StirRunning all, best;
    // One loop in test-point order, as run_sets feeds both sets.
    for (std::size_t i = 0; i < n; ++i) {
        all.add(stir[i]);
        if (members.in[i] != 0) best.add(stir[i]);
    }
    SummaryStats stats{.all = empty_set_stats(), .best90 = empty_set_stats()};
    stats.all.n = n;
    stats.best90.n = n - cutoff;
    if (n == 0) return stats;
    set_stir_figures(stats.all, all, n);
    set_stir_figures(stats.best90, best, n - cutoff);
    return stats;
}

// The noise terms are restated when the report is written.
PreparedSummary prepare_summary(const std::vector<TestPointResult>& results, SummaryFeed* fed,
                                BestSetLists best_lists) {
    PreparedSummary prepared;
    if (results.empty()) return prepared;
    HistogramSet* const best90 = best_lists == BestSetLists::made ? &prepared.best90 : nullptr;
    if (fed == nullptr || fed->size() != results.size()) {
        copy_columns(results, prepared.all);
        prepared.stats = stats_of(results, prepared.all, DEFAULT_NOISE_LEVELS, best90);
        return prepared;
    }
    const std::unique_ptr<SummaryFeed::Running> running = std::move(fed->running_);
    prepared.all = std::move(running->all);
    SetRunning best;
    run_sets<true>(results, prepared.all, running->counts, running->sums, best, best90);
    const std::size_t n = results.size();
    prepared.stats = {finished(running->sums, n, DEFAULT_NOISE_LEVELS),
                      finished(best, n - best_set_cutoff(n), DEFAULT_NOISE_LEVELS)};
    return prepared;
}

}  // namespace korax
