// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/export_number.h"

namespace korax {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// One figure as each export writes it. The two spellings differ on purpose (see
// export_number.h); a change to either changes files users already parse.
TEST(ExportNumber, CsvAndJsonText) {
    struct Case {
        double value;
        const char* csv;
        const char* json;
    };
    const std::vector<Case> cases = {
        {std::nan(""), "", "null"},
        {-std::nan(""), "", "null"},  // no "-nan" either
        {0.0, "0", "0.0"},
        {-0.0, "-0", "-0.0"},
        {0.1, "0.1", "0.1"},
        {0.5462, "0.5462", "0.5462"},
        {-1.5e-7, "-1.5e-07", "-1.5e-07"},
        {1e-300, "1e-300", "1e-300"},
        {5e-324, "5e-324", "5e-324"},  // the smallest subnormal, not 4.94...e-324
        {100.0, "100", "100.0"},
        {1e15, "1000000000000000", "1e+15"},
        {1e16, "1e+16", "1e+16"},
        {123456789012345678.0, "1.2345678901234568e+17", "1.2345678901234568e+17"},
        {1e300, "1e+300", "1e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        // Not finite is no value, the same in both (an infinity is no figure to compute with).
        {INF, "", "null"},
        {-INF, "", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(csv_number(c.value), c.csv);
        std::string row = "x,";
        append_csv_number(row, c.value);
        EXPECT_EQ(row, std::string("x,") + c.csv);
        EXPECT_EQ(json_number(c.value).dump(), c.json);
    }
}

TEST(ExportNumber, ShortestTextKeepsNonFiniteValues) {
    EXPECT_EQ(shortest_number(0.505), "0.505");
    EXPECT_EQ(shortest_number(90.0), "90");
    EXPECT_EQ(shortest_number(std::nan("")), "nan");
    EXPECT_EQ(shortest_number(-INF), "-inf");
}

TEST(ExportNumber, ListsAndBands) {
    const double levels[] = {60.0, std::nan(""), -20.5};
    EXPECT_EQ(json_numbers(levels).dump(), "[60.0,null,-20.5]");
    EXPECT_EQ(json_numbers({}).dump(), "[]");
    EXPECT_EQ(json_band("A+").dump(), "\"A+\"");
    EXPECT_EQ(json_band("U").dump(), "\"U\"");
    EXPECT_EQ(json_band("").dump(), "null");  // the band of a NaN STIr
}

}  // namespace
}  // namespace korax
