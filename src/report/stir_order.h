// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test points in the best set's order: ascending STIr, equal values in
// test-point order, every NaN lowest. For use inside src/report only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korax {

// An unsigned key in that order: every NaN lowest and equal to the others, -0.0
// equal to +0.0, then the numbers ascending.
std::uint64_t stir_order_key(double v);

struct StirRank {
    std::uint64_t key;  // stir_order_key of the test point's STIr
    std::size_t index;  // test point
    // Test-point order between equal keys.
    friend bool operator<(const StirRank& x, const StirRank& y) {
        return x.key != y.key ? x.key < y.key : x.index < y.index;
    }
};

// Every test point's rank, ascending; sorted on the threads of the calling
// arena, in the same order on any number of them. Keeps a view of `stir`, which
// must outlive it, and four bytes a test point.
class StirOrder {
public:
    explicit StirOrder(std::span<const double> stir);
    std::size_t size() const { return stir_.size(); }
    std::size_t index(std::size_t rank) const { return indices_[rank]; }  // the test point of a rank

private:
    std::span<const double> stir_;
    std::unique_ptr<std::uint32_t[]> indices_;  // not zero-filled first: written by many threads
};

// Test points counted by the top bits of their key: what finds a rank without
// ordering them all. Counted one STIr at a time, as a run's results come in, or
// all at once on the threads of the calling arena.
class StirKeyCounts {
public:
    static constexpr unsigned TOP_BITS = 16;
    static std::size_t top(std::uint64_t key) { return static_cast<std::size_t>(key >> (64 - TOP_BITS)); }

    StirKeyCounts() : counts_(std::size_t{1} << TOP_BITS, 0) {}
    explicit StirKeyCounts(std::span<const double> stir);
    void add(double stir) { ++counts_[top(stir_order_key(stir))]; }
    std::uint32_t operator[](std::size_t top) const { return counts_[top]; }

private:
    std::vector<std::uint32_t> counts_;  // fewer than four billion test points, as StirOrder
};

// The top bits that rank `rank` (< the test points counted) has, and how many
// test points have lower ones.
struct TopBucket {
    std::size_t top;
    std::size_t below;
};
TopBucket top_bucket_of(const StirKeyCounts& counts, std::size_t rank);

}  // namespace korax
