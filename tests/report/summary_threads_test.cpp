// SPDX-License-Identifier: GPL-3.0-or-later
// The report's statistics are the same to the last bit on any number of
// threads: sums in test-point order, whatever runs beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "report/summary_report.h"
#include "test_threads.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// STIr on a coarse grid, so that ties are common, with NaN, both zeros and a
// few values outside 0..1; some NaN levels and MTI as empty fields give them.
std::vector<TestPointResult> generated_results(std::size_t n, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0), level(35.0, 95.0);
    std::vector<TestPointResult> results(n);
    for (TestPointResult& r : results) {
        const double pick = unit(random);
        if (pick < 0.01) {
            r.STIr = NaN;
        } else if (pick < 0.02) {
            r.STIr = -0.0;
        } else if (pick < 0.03) {
            r.STIr = 0.0;
        } else if (pick < 0.035) {
            r.STIr = unit(random) - 1.5;
        } else {
            r.STIr = std::round(unit(random) * 100.0) / 100.0;
        }
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            r.SPLs[k] = unit(random) < 0.002 ? NaN : level(random);
            r.MTI_unw[k] = unit(random);
        }
        r.Z = unit(random) < 0.001 ? NaN : level(random);
        r.A = r.Z - unit(random) * 6.0;
    }
    return results;
}

void append_bits(std::vector<std::uint64_t>& out, double v) {
    out.push_back(std::bit_cast<std::uint64_t>(v));
}

template <typename Values>
void append_all(std::vector<std::uint64_t>& out, const Values& values) {
    for (double v : values) append_bits(out, v);
}

// Every number of a set's statistics as its bits (NaN compares unequal to itself).
void append_set(std::vector<std::uint64_t>& out, const SetStats& s) {
    out.push_back(s.n);
    append_all(out, s.level_mean);
    append_all(out, s.snr);
    append_all(out, s.mti_mean);
    append_all(out, s.share);
    for (double v : {s.z_min, s.z_max, s.z_mean, s.a_min, s.a_max, s.a_mean, s.st_min, s.st_max, s.st_mean,
                     s.st_sd, s.noise_z, s.noise_a})
        append_bits(out, v);
}

// NaN compares unequal to itself.
bool bits_equal(const HistogramSet& x, const HistogramSet& y) {
    std::vector<std::uint64_t> bx, by;
    for (const std::vector<double>* list : {&x.STIr, &x.Z, &x.A}) append_all(bx, *list);
    for (const std::vector<double>* list : {&y.STIr, &y.Z, &y.A}) append_all(by, *list);
    return bx == by && x.STIr.size() == y.STIr.size() && x.Z.size() == y.Z.size();
}

struct Outcome {
    std::vector<std::uint64_t> bits;  // both sets, the six lists
    std::vector<std::size_t> best;
    std::string text;
};

Outcome outcome(const std::vector<TestPointResult>& results) {
    Outcome o;
    const SummaryStats stats = summary_stats(results, DEFAULT_NOISE_LEVELS);
    append_set(o.bits, stats.all);
    append_set(o.bits, stats.best90);
    const SummaryReport report = write_summary_report(prepare_summary(results), {"room.csv"}, RunSettings{});
    for (const std::vector<double>* list : {&report.all.STIr, &report.all.Z, &report.all.A,
                                            &report.best90.STIr, &report.best90.Z, &report.best90.A})
        append_all(o.bits, *list);
    std::vector<double> stir;
    for (const TestPointResult& r : results) stir.push_back(r.STIr);
    o.best = best_set_indices(stir);
    o.text = report_text(report.lines);
    // The best set's lists: its members' values in test-point order.
    std::vector<std::size_t> members = o.best;
    std::sort(members.begin(), members.end());
    HistogramSet expected;
    for (std::size_t i : members) {
        expected.STIr.push_back(results[i].STIr);
        expected.Z.push_back(results[i].Z);
        expected.A.push_back(results[i].A);
    }
    EXPECT_TRUE(bits_equal(report.best90, expected));
    return o;
}

// The report of results fed piece by piece as they are analysed.
Outcome fed_outcome(const std::vector<TestPointResult>& results, std::size_t piece,
                    BestSetLists best_lists = BestSetLists::made) {
    SummaryFeed fed;
    fed.reserve(results.size() / 2);  // an estimate too low
    const std::span<const TestPointResult> all(results);
    for (std::size_t at = 0; at < results.size(); at += piece)
        fed.add(all.subspan(at, std::min(piece, results.size() - at)));
    EXPECT_EQ(fed.size(), results.size());
    const SummaryReport report =
        write_summary_report(prepare_summary(results, &fed, best_lists), {"room.csv"}, RunSettings{});
    Outcome o;
    for (const std::vector<double>* list : {&report.all.STIr, &report.all.Z, &report.all.A,
                                            &report.best90.STIr, &report.best90.Z, &report.best90.A})
        append_all(o.bits, *list);
    o.text = report_text(report.lines);
    return o;
}

TEST(ReportThreads, StatisticsBitForBitOnAnyNumberOfThreads) {
    // Small sets (nothing dropped below ten), one thread's worth, and one that
    // the copies and the sort split among every thread.
    for (const std::size_t n :
         {std::size_t{1}, std::size_t{9}, std::size_t{10}, std::size_t{3001}, std::size_t{150001}}) {
        SCOPED_TRACE("test points " + std::to_string(n));
        const std::vector<TestPointResult> results = generated_results(n, static_cast<unsigned>(n));
        Outcome one;
        test::in_arena(1, [&] { one = outcome(results); });
        ASSERT_EQ(one.best.size(), n - n / 10);
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            Outcome many;
            test::in_arena(threads, [&] { many = outcome(results); });
            EXPECT_EQ(many.bits, one.bits);
            EXPECT_EQ(many.best, one.best);
            EXPECT_EQ(many.text, one.text);
        }
    }
}

TEST(ReportThreads, FedPieceByPieceTheReportIsTheSameToTheLastBit) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{9}, std::size_t{3001}, std::size_t{150001}}) {
        SCOPED_TRACE("test points " + std::to_string(n));
        const std::vector<TestPointResult> results = generated_results(n, static_cast<unsigned>(n) + 7);
        Outcome whole;
        test::in_arena(1, [&] { whole = outcome(results); });
        for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}, n}) {
            for (const int threads : {1, 8}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + ", threads " + std::to_string(threads));
                Outcome fed;
                test::in_arena(threads, [&] { fed = fed_outcome(results, piece); });
                // the six lists follow both sets' statistics in whole.bits
                const std::vector<std::uint64_t> lists(
                    whole.bits.end() - static_cast<std::ptrdiff_t>(fed.bits.size()), whole.bits.end());
                EXPECT_EQ(fed.bits, lists);
                EXPECT_EQ(fed.text, whole.text);
            }
        }
        // Without the best set's lists: the same report and the same lists of all test points.
        Outcome without;
        test::in_arena(8, [&] { without = fed_outcome(results, 1000, BestSetLists::left_out); });
        EXPECT_EQ(without.text, whole.text);
        const auto all_lists = whole.bits.end() - static_cast<std::ptrdiff_t>(3 * n + 3 * (n - n / 10));
        EXPECT_EQ(without.bits,
                  std::vector<std::uint64_t>(all_lists, all_lists + static_cast<std::ptrdiff_t>(3 * n)));
    }
}

TEST(ReportThreads, AFeedOfOtherResultsIsNotUsed) {
    const std::vector<TestPointResult> results = generated_results(3001, 5);
    const std::string whole =
        report_text(write_summary_report(prepare_summary(results), {"room.csv"}, RunSettings{}).lines);
    for (const std::size_t fed_count : {std::size_t{0}, std::size_t{3000}}) {
        SummaryFeed fed;
        fed.add(std::span<const TestPointResult>(results).first(fed_count));
        const SummaryReport report =
            write_summary_report(prepare_summary(results, &fed), {"room.csv"}, RunSettings{});
        EXPECT_EQ(report_text(report.lines), whole);
        EXPECT_EQ(report.all.STIr.size(), results.size());
    }
}

TEST(ReportThreads, BestSetOfManyTiesAndNaNOnEightThreads) {
    // Far more test points than one thread sorts: values 0, -0, 1 and NaN in
    // turn. NaN (a quarter) goes first, then the zeros in test-point order.
    const std::size_t n = 200000;
    std::vector<double> stir(n);
    const double cycle[] = {0.0, NaN, 1.0, -0.0};
    for (std::size_t i = 0; i < n; ++i) stir[i] = cycle[i % 4];
    std::vector<std::size_t> best;
    test::in_arena(8, [&] { best = best_set_indices(stir); });
    // Dropped: the lowest 20000, all of them NaN (indices 1, 5, ... 79997).
    std::vector<std::size_t> expected;
    for (std::size_t i = 80001; i < n; i += 4) expected.push_back(i);  // the NaN not dropped
    for (std::size_t i = 0; i < n; ++i)
        if (i % 4 == 0 || i % 4 == 3) expected.push_back(i);  // zeros, either sign
    for (std::size_t i = 2; i < n; i += 4) expected.push_back(i);
    EXPECT_EQ(best, expected);
}

TEST(ReportThreads, BlockTwoDropsExactlyTheLowestTenthOfALargeRun) {
    // Z is 1 for the test points that must be dropped and 3 for the others, so
    // block 2's Z figures show whether exactly those were dropped.
    struct Case {
        std::string name;
        double (*stir)(std::size_t i, std::size_t n);
        bool (*dropped)(std::size_t i, std::size_t n);
    };
    const std::vector<Case> cases = {
        {"all equal: the first tenth", [](std::size_t, std::size_t) { return 0.5; },
         [](std::size_t i, std::size_t n) { return i < n / 10; }},
        {"NaN beyond the cut: the first tenth",
         [](std::size_t i, std::size_t n) { return i < n * 3 / 20 ? NaN : 0.5; },
         [](std::size_t i, std::size_t n) { return i < n / 10; }},
        {"descending: the last tenth",
         [](std::size_t i, std::size_t n) { return 1.0 - static_cast<double>(i) / static_cast<double>(n); },
         [](std::size_t i, std::size_t n) { return i >= n - n / 10; }},
        {"two values, cut within the lower: its first fifth",
         [](std::size_t i, std::size_t) { return i % 2 == 0 ? 0.3 : 0.7; },
         [](std::size_t i, std::size_t n) { return i % 2 == 0 && i < n / 5; }},
        {"neighbouring doubles: the last tenth",
         [](std::size_t i, std::size_t n) { return 0.5 + static_cast<double>(n - i) * 0x1p-52; },
         [](std::size_t i, std::size_t n) { return i >= n - n / 10; }},
    };
    const std::size_t n = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestPointResult> results(n);
        for (std::size_t i = 0; i < n; ++i) {
            results[i].STIr = c.stir(i, n);
            results[i].Z = results[i].A = c.dropped(i, n) ? 1.0 : 3.0;
        }
        for (const int threads : {1, 8}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            SummaryReport report;
            test::in_arena(threads, [&] {
                report = write_summary_report(prepare_summary(results), {"room.csv"}, RunSettings{});
            });
            const SummaryStats stats = summary_stats(results, DEFAULT_NOISE_LEVELS);
            EXPECT_EQ(stats.best90.n, n - n / 10);
            EXPECT_EQ(stats.best90.z_min, 3.0);
            EXPECT_EQ(stats.best90.z_mean, 3.0);
            EXPECT_EQ(stats.all.z_min, 1.0);
            EXPECT_EQ(report.best90.Z.size(), n - n / 10);
            EXPECT_EQ(std::count(report.best90.Z.begin(), report.best90.Z.end(), 3.0),
                      static_cast<std::ptrdiff_t>(n - n / 10));
        }
    }
}

}  // namespace
}  // namespace korax
