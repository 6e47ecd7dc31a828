// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli's batch on several threads prepares the result array ahead of the
// analysis from a guess at the file's size; a wrong guess must never touch a
// result already written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "run/analysis_loop.h"
#include "test_files.h"

namespace korax {
namespace {

// `rows` rows from `first_row` on, each `padding` blanks wide around its fields.
std::string rows_text(std::size_t first_row, std::size_t rows, int padding, std::mt19937& random) {
    std::uniform_real_distribution<double> mti(0.05, 0.95), level(35.0, 95.0);
    std::string text;
    char row[256];
    for (std::size_t i = first_row; i < first_row + rows; ++i) {
        std::snprintf(row, sizeof row, "%*zu,%*.3f,%*.1f\r\n", padding, i, padding, mti(random), padding,
                      level(random));
        text += row;
    }
    return text;
}

bool same_bits(const std::vector<TestPointResult>& a, const std::vector<TestPointResult>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TestPointResult)) == 0;
}

// A file whose first 9 MB of rows are `first_padding` blanks wide around their
// fields and whose next 9 MB are `later_padding` wide: the reader's first piece
// (8 MB) then has lines much longer or much shorter than further on.
std::string uneven_rows(int first_padding, int later_padding) {
    std::mt19937 random(7);
    const std::size_t first_rows = 9'000'000 / (3 * first_padding + 18);
    const std::size_t later_rows = 9'000'000 / (3 * later_padding + 18) / 7 * 7 + 7 - first_rows % 7;
    return rows_text(1, first_rows, first_padding, random) +
           rows_text(first_rows + 1, later_rows, later_padding, random);
}

std::vector<TestPointResult> results_of(const std::string& path, unsigned jobs) {
    return analyze_files({path}, AnalysisSettings{}, jobs).results;
}

TEST(AnalyzeFiles, ResultsAsOnOneThreadWhereTheFirstPieceMisleadsTheGuessAtTheFileSize) {
    // From a file's first piece the reader guesses its size: far too small where
    // the lines are longer there than further on, so that the array grows as the
    // pieces come; too large where they are shorter.
    const test::ScratchDir dir("analysis-loop");
    for (const auto& [name, first_padding, later_padding] :
         {std::tuple{"long lines first", 24, 0}, std::tuple{"short lines first", 0, 24}}) {
        SCOPED_TRACE(name);
        const auto path = (dir / "hall.csv").string();
        test::write_file(path, uneven_rows(first_padding, later_padding));
        const std::vector<TestPointResult> one = results_of(path, 1);
        EXPECT_EQ(one.size(), 85714u);
        EXPECT_TRUE(same_bits(results_of(path, 4), one));
    }
}

TEST(AnalyzeFiles, ResultsAsOnOneThreadFromAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a FIFO";
#else
    // Nothing is guessed for a pipe: the array grows as the pieces come, and
    // pieces of longer lines fit into the room an earlier growth left.
    const test::ScratchDir dir("analysis-loop");
    const std::string pipe = (dir / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string text = uneven_rows(0, 24);
    const auto through_pipe = [&](unsigned jobs) {
        std::thread writer([&] { test::write_file(pipe, text); });
        std::vector<TestPointResult> results = results_of(pipe, jobs);
        writer.join();
        return results;
    };
    const std::vector<TestPointResult> one = through_pipe(1);
    EXPECT_EQ(one.size(), 85714u);
    EXPECT_TRUE(same_bits(through_pipe(4), one));
#endif
}

}  // namespace
}  // namespace korax
