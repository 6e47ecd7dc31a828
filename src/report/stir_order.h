// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test points in the best set's order: ascending STIr, equal values in
// test-point order, every NaN lowest. For use inside src/report only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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
    StirRank operator[](std::size_t rank) const { return {stir_order_key(stir_[index(rank)]), index(rank)}; }
    std::size_t index(std::size_t rank) const { return indices_[rank]; }  // the test point of a rank

private:
    std::span<const double> stir_;
    std::unique_ptr<std::uint32_t[]> indices_;  // not zero-filled first: written by many threads
};

// StirOrder(stir)[rank] for rank < stir.size(), found without ordering them
// all: the keys are counted by their top bits, and only the test points whose
// keys share the rank's top bits are ordered.
StirRank stir_rank_at(std::span<const double> stir, std::size_t rank);

}  // namespace korax
