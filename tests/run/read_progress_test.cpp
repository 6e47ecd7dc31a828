// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/analysis_loop.h"
#include "run/read_progress.h"
#include "test_files.h"

namespace korax {
namespace {

// Three files: 1000 bytes, a pipe, 2000 bytes. The first file's estimate sets
// the test points per byte for the files not yet begun; of a pipe nothing is known.
TEST(ReadProgress, EstimatedTotalOverTheFiles) {
    std::vector<ProgressStep> told;
    ReadProgress progress({1000, 0, 2000}, [&](const ProgressStep& step) { told.push_back(step); });
    progress.begin_file(0);
    EXPECT_EQ(progress.estimated_total(0), 0u);  // no estimate yet
    progress.expect(100);
    progress.report(60);
    progress.report(100);
    progress.begin_file(100);
    progress.report(130);
    progress.begin_file(150);
    progress.report(170);  // 150 + 0.1 per byte of 2000
    progress.expect(190);
    progress.report(400);  // more than the estimate
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {
        {60, 300}, {100, 300}, {130, 0}, {170, 350}, {400, 400}};
    ASSERT_EQ(told.size(), expected.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].done, expected[i].first) << i;
        EXPECT_EQ(told[i].total, expected[i].second) << i;
        EXPECT_FALSE(told[i].best_percent) << i;
    }
}

std::string test_points_text(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count * 7; ++i) text += std::to_string(i % 7 + 1) + ",0.55,75\n";
    return text;
}

// Both readers tell the test points as the files come in, counting the second
// file from the start; the selection is what read_selection gives.
TEST(ReadProgress, ReadersTellTheTestPointsOfEveryFile) {
    test::ScratchDir dir("korax-read-progress");
    test::write_file(dir / "a.csv", test_points_text(300));
    test::write_file(dir / "b.csv", test_points_text(100));
    const std::vector<std::string> files = {(dir / "a.csv").string(), (dir / "b.csv").string()};

    for (const bool analysing : {true, false}) {
        SCOPED_TRACE(analysing ? "analyse_files" : "read_files");
        std::vector<ProgressStep> told;
        const ProgressCallback progress = [&](const ProgressStep& step) { told.push_back(step); };
        if (analysing) {
            EXPECT_EQ(analyze_files(files, AnalysisSettings{}, 1, {}, progress).results.size(), 400u);
        } else {
            const Selection selection = read_files(files, 1, progress);
            const Selection plain = read_selection(files, {.threads = 1});
            ASSERT_EQ(selection.blocks.size(), plain.blocks.size());
            for (std::size_t i = 0; i < plain.blocks.size(); ++i) {
                EXPECT_EQ(selection.blocks[i].mti_raw, plain.blocks[i].mti_raw);
                EXPECT_EQ(selection.blocks[i].SPL, plain.blocks[i].SPL);
            }
            EXPECT_EQ(selection.origins.file_begin(1), plain.origins.file_begin(1));
        }
        ASSERT_EQ(told.size(), 2u);  // one piece each
        EXPECT_EQ(told[0].done, 300u);
        EXPECT_GE(told[0].total, 390u);  // the second file guessed from its size
        EXPECT_LE(told[0].total, 440u);
        EXPECT_EQ(told[1].done, 400u);
        EXPECT_GE(told[1].total, 400u);
    }
}

}  // namespace
}  // namespace korax
