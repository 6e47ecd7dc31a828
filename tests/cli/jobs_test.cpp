// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli --jobs N gives every output byte for byte as --jobs 1 does, on a
// few thousand test points in three files joined in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "test_files.h"

namespace korax {
namespace {

// Rows as an export writes them, with a few empty fields (NaN in the results)
// and, in the last file, left-over rows that are dropped.
std::string measurement_text(std::size_t test_points, unsigned seed, std::size_t extra_rows) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mti(0.05, 0.95), level(35.0, 95.0), unit(0.0, 1.0);
    std::string text;
    char row[64];
    for (std::size_t i = 0; i < test_points * 7 + extra_rows; ++i) {
        if (unit(random) < 0.001) {
            std::snprintf(row, sizeof row, "%zu,%.3f,\r\n", i + 1, mti(random));
        } else {
            std::snprintf(row, sizeof row, "%zu,%.3f,%.1f\r\n", i + 1, mti(random), level(random));
        }
        text += row;
    }
    return text;
}

struct Output {
    std::string text;
    std::vector<double> last_ST, ninty_ST, ninty_Zs, ninty_As;
};

Output run_with_jobs(const std::vector<std::string>& args, unsigned jobs) {
    std::vector<std::string> with_jobs = args;
    with_jobs.insert(with_jobs.begin(), {"--jobs", std::to_string(jobs)});
    const CliOptions options = parse_cli_options(with_jobs);
    const AnalyzedRun run = batch_analysis(options);
    const SummaryReport report = batch_report(run, options);
    return {batch_output(run, report, options), report.all.STIr, report.best90.STIr, report.best90.Z,
            report.best90.A};
}

TEST(Jobs, EveryOutputAsWithOneThread) {
    const test::ScratchDir dir("jobs");
    std::vector<std::string> files;
    const std::size_t sizes[] = {1500, 2300, 1200};
    for (unsigned f = 0; f < 3; ++f) {
        const auto path = dir / ("room" + std::to_string(f + 1) + ".csv");
        test::write_file(path, measurement_text(sizes[f], 100 + f, f == 2 ? 4 : 0));
        files.push_back(path.string());
    }

    const std::vector<std::vector<std::string>> formats = {
        {"--per-file"}, {"--format", "csv"}, {"--format", "json"}, {"--no-noise", "--crest-factor", "3"}};
    for (const auto& format : formats) {
        std::vector<std::string> args = format;
        args.insert(args.end(), files.begin(), files.end());
        const Output one = run_with_jobs(args, 1);
        ASSERT_FALSE(one.text.empty());
        for (unsigned jobs : {2u, 3u, 8u}) {
            SCOPED_TRACE(format.back() + ", --jobs " + std::to_string(jobs));
            const Output many = run_with_jobs(args, jobs);
            EXPECT_EQ(many.text, one.text);
            // The histograms draw these lists; NaN compares unequal, so compare as text.
            const auto as_text = [](const std::vector<double>& v) {
                std::string s;
                char number[32];
                for (double x : v) s += (std::snprintf(number, sizeof number, "%a ", x), number);
                return s;
            };
            EXPECT_EQ(as_text(many.last_ST), as_text(one.last_ST));
            EXPECT_EQ(as_text(many.ninty_ST), as_text(one.ninty_ST));
            EXPECT_EQ(as_text(many.ninty_Zs), as_text(one.ninty_Zs));
            EXPECT_EQ(as_text(many.ninty_As), as_text(one.ninty_As));
        }
    }
}

}  // namespace
}  // namespace korax
