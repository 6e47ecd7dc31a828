// SPDX-License-Identifier: GPL-3.0-or-later
// The origins of a run give back every file's first lines as they were added,
// whether they are kept as runs seven lines apart or one line each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/test_point_origin.h"

namespace korax {
namespace {

// Test points seven lines apart from `first`, with `gap` blank lines after every `every`-th.
std::vector<std::uint64_t> lines(std::size_t count, std::uint64_t first, std::size_t every = 0,
                                 std::uint64_t gap = 0) {
    std::vector<std::uint64_t> out;
    std::uint64_t line = first;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(line);
        line += BAND_COUNT + (every != 0 && (i + 1) % every == 0 ? gap : 0);
    }
    return out;
}

TEST(TestPointOrigins, EveryTestPointKeepsItsFileAndLine) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint64_t>> files;
    };
    const std::vector<Case> cases = {
        {"one file without blank lines", {lines(1000, 1)}},
        {"one file, a blank line after every test point", {lines(1000, 1, 1, 1)}},
        {"a blank line after every tenth", {lines(1000, 3, 10, 2)}},
        {"files without test points between", {{}, lines(5, 1), {}, lines(3, 2), {}}},
        {"runs, then a file that needs a line each", {lines(50, 1), lines(200, 1, 1, 3), lines(40, 9)}},
        {"a line each from the first file on", {lines(30, 1, 1, 1), lines(30, 1), {}, lines(7, 4, 2, 1)}},
        {"irregular lines, none seven apart", {{5, 6, 100, 90, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPointOrigins origins;
        for (const std::vector<std::uint64_t>& file : c.files) origins.add_file(file);
        ASSERT_EQ(origins.file_count(), c.files.size());
        std::size_t index = 0;
        for (std::size_t f = 0; f < c.files.size(); ++f) {
            EXPECT_EQ(origins.file_begin(f), index);
            EXPECT_EQ(origins.file_test_points(f), c.files[f].size());
            for (std::size_t k = 0; k < c.files[f].size(); ++k, ++index) {
                const TestPointOrigin o = origins.at(index);
                ASSERT_EQ(o.file_index, f) << index;
                ASSERT_EQ(o.index_in_file, k + 1) << index;
                ASSERT_EQ(o.first_line, c.files[f][k]) << index;
            }
        }
        EXPECT_EQ(origins.size(), index);
    }
}

}  // namespace
}  // namespace korax
