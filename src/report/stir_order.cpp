// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/stir_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "report/report_threads.h"

namespace korax {

std::uint64_t stir_order_key(double v) {
    constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
    if (std::isnan(v)) return 0;
    if (v == 0.0) v = 0.0;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return (bits & SIGN) != 0 ? ~bits : bits | SIGN;  // -inf becomes 0x000f..., above NaN's 0
}

namespace {

// A least-significant-digit radix sort on the key, 11 bits a pass: stable, so
// equal values stay in test-point order, and linear, where a comparison sort of
// a million values took most of the report's time.
constexpr unsigned DIGIT_BITS = 11;
constexpr std::size_t BUCKETS = std::size_t{1} << DIGIT_BITS;
constexpr unsigned PASSES = (64 + DIGIT_BITS - 1) / DIGIT_BITS;

std::size_t digit(std::uint64_t key, unsigned pass) {
    return static_cast<std::size_t>(key >> (pass * DIGIT_BITS)) & (BUCKETS - 1);
}

// Test points a thread sorts at least: fewer cost more in counting than they save.
constexpr std::size_t MIN_CHUNK = 16384;

// Consecutive chunks of n test points, one a thread.
std::size_t chunk_count(std::size_t n) {
    return std::clamp<std::size_t>(n / MIN_CHUNK, 1, report_threads::available());
}
std::size_t chunk_begin(std::size_t n, std::size_t chunks, std::size_t c) { return n / chunks * c; }
std::size_t chunk_end(std::size_t n, std::size_t chunks, std::size_t c) {
    return c + 1 == chunks ? n : chunk_begin(n, chunks, c + 1);
}

// Ranks as the sort moves them: keys and test points in two arrays, twelve bytes
// a test point where one array of pairs would take sixteen.
struct Ranks {
    std::uint64_t* keys;
    std::uint32_t* indices;
};

// The ranks fall into consecutive chunks, one a thread. Within a pass each chunk
// is counted and scattered on its own, behind the chunks before it in every
// bucket: the same places a single pass over all ranks would give them.
class ChunkedRadixSort {
public:
    ChunkedRadixSort(std::size_t n, std::size_t chunks)
        : n_(n), chunks_(chunks), counts_(chunks), totals_{} {}

    std::size_t chunk_begin(std::size_t c) const { return korax::chunk_begin(n_, chunks_, c); }
    std::size_t chunk_end(std::size_t c) const { return korax::chunk_end(n_, chunks_, c); }

    // Every pass's digit counts of chunk c, from its first keys.
    void count_all_passes(std::size_t c, const std::uint64_t* keys) {
        auto& counts = counts_[c];
        for (auto& pass : counts) pass.fill(0);
        for (std::size_t i = chunk_begin(c); i < chunk_end(c); ++i)
            for (unsigned p = 0; p < PASSES; ++p) ++counts[p][digit(keys[i], p)];
    }

    // Adds up the chunks' counts; a pass whose digit all keys share leaves the order as it is.
    void find_passes_needed() {
        for (unsigned p = 0; p < PASSES; ++p)
            for (const auto& counts : counts_)
                for (std::size_t b = 0; b < BUCKETS; ++b) totals_[p][b] += counts[p][b];
    }
    bool needed(unsigned p, std::uint64_t any_key) const { return totals_[p][digit(any_key, p)] != n_; }

    // Chunk c's counts of pass p for the keys as they stand before it.
    void recount(std::size_t c, unsigned p, const std::uint64_t* keys) {
        auto& counts = counts_[c][p];
        counts.fill(0);
        for (std::size_t i = chunk_begin(c); i < chunk_end(c); ++i) ++counts[digit(keys[i], p)];
    }

    // Turns pass p's counts into each chunk's first place in every bucket.
    void place(unsigned p) {
        std::size_t start = 0;
        for (std::size_t b = 0; b < BUCKETS; ++b)
            for (auto& counts : counts_) start += std::exchange(counts[p][b], start);
    }

    // Keys and test points move together.
    void scatter(std::size_t c, unsigned p, const Ranks& from, const Ranks& to) {
        auto& next = counts_[c][p];
        for (std::size_t i = chunk_begin(c); i < chunk_end(c); ++i) {
            const std::size_t at = next[digit(from.keys[i], p)]++;
            to.keys[at] = from.keys[i];
            to.indices[at] = from.indices[i];
        }
    }

private:
    using PassCounts = std::array<std::array<std::size_t, BUCKETS>, PASSES>;
    std::size_t n_, chunks_;
    std::vector<PassCounts> counts_;
    PassCounts totals_;
};

}  // namespace

StirOrder::StirOrder(std::span<const double> stir) : stir_(stir) {
    const std::size_t n = stir.size();
    // 32-bit indices: the results of four billion test points fit in no memory this runs in.
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    indices_.reset(new std::uint32_t[n]);
    if (n == 0) return;
    const std::size_t chunks = chunk_count(n);
    std::unique_ptr<std::uint64_t[]> keys(new std::uint64_t[n]), other_keys(new std::uint64_t[n]);
    std::unique_ptr<std::uint32_t[]> other_indices(new std::uint32_t[n]);
    Ranks ranks{keys.get(), indices_.get()};
    Ranks other{other_keys.get(), other_indices.get()};

    auto sort = std::make_unique<ChunkedRadixSort>(n, chunks);
    report_threads::for_each_index(chunks, [&](std::size_t c) {
        for (std::size_t i = sort->chunk_begin(c); i < sort->chunk_end(c); ++i) {
            ranks.keys[i] = stir_order_key(stir[i]);
            ranks.indices[i] = static_cast<std::uint32_t>(i);
        }
        sort->count_all_passes(c, ranks.keys);
    });
    sort->find_passes_needed();

    bool counted = true;  // the chunks' counts are those of the keys as they stand
    for (unsigned p = 0; p < PASSES; ++p) {
        if (!sort->needed(p, ranks.keys[0])) continue;
        if (!counted)
            report_threads::for_each_index(chunks, [&](std::size_t c) { sort->recount(c, p, ranks.keys); });
        sort->place(p);
        report_threads::for_each_index(chunks, [&](std::size_t c) { sort->scatter(c, p, ranks, other); });
        std::swap(ranks, other);
        // One chunk's counts stay true through a scatter: the chunk is all ranks.
        counted = chunks == 1;
    }
    if (ranks.indices != indices_.get()) std::swap(indices_, other_indices);
}

StirKeyCounts::StirKeyCounts(std::span<const double> stir) {
    const std::size_t n = stir.size();
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    const std::size_t chunks = chunk_count(n);
    std::vector<std::vector<std::uint32_t>> own(chunks);
    report_threads::for_each_index(chunks, [&](std::size_t c) {
        own[c].assign(std::size_t{1} << TOP_BITS, 0);
        for (std::size_t i = chunk_begin(n, chunks, c); i < chunk_end(n, chunks, c); ++i)
            ++own[c][top(stir_order_key(stir[i]))];
    });
    counts_ = std::move(own[0]);
    for (std::size_t c = 1; c < chunks; ++c)
        for (std::size_t b = 0; b < counts_.size(); ++b) counts_[b] += own[c][b];
}

TopBucket top_bucket_of(const StirKeyCounts& counts, std::size_t rank) {
    TopBucket at{0, 0};
    for (; at.below + counts[at.top] <= rank; ++at.top) at.below += counts[at.top];
    return at;
}

}  // namespace korax
