// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace korax {
namespace {

TEST(CliOptions, DefaultsAreTheWindowsDefaults) {
    const CliOptions o = parse_cli_options({"a.csv", "b.csv"});
    EXPECT_EQ(o.settings, RunSettings{});
    EXPECT_TRUE(o.settings.apply_noise);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_FALSE(o.output);
}

TEST(CliOptions, EveryOptionReachesTheSettings) {
    const CliOptions o = parse_cli_options({"--crest-factor", "3", "--no-speech-spectrum", "--no-masking",
                                            "--no-threshold", "-o", "r.txt", "--", "-odd.csv"});
    EXPECT_EQ(o.settings.analysis.crest, 0);
    EXPECT_FALSE(o.settings.analysis.apply_speech);
    EXPECT_FALSE(o.settings.analysis.apply_mask);
    EXPECT_FALSE(o.settings.analysis.apply_thresh);
    EXPECT_EQ(o.output, "r.txt");
    EXPECT_EQ(o.files, (std::vector<std::string>{"-odd.csv"}));

    EXPECT_EQ(parse_cli_options({"--crest-factor=9", "x"}).settings.analysis.crest, 6);
    EXPECT_EQ(parse_cli_options({"--crest-factor", "12", "x"}).settings.analysis.crest, 9);

    const CliOptions noise = parse_cli_options({"--noise=-5,0, 1.5 ,2e1,3,4,5", "x"});
    EXPECT_EQ(noise.settings.analysis.noise_levels, (BandValues{-5, 0, 1.5, 20, 3, 4, 5}));
    EXPECT_TRUE(noise.settings.apply_noise);

    const CliOptions off = parse_cli_options({"--no-noise", "x"});
    EXPECT_FALSE(off.settings.apply_noise);
    EXPECT_EQ(off.settings.analysis.noise_levels, (BandValues{-20, -20, -20, -20, -20, -20, -20}));

    const CliOptions images = parse_cli_options({"--histograms", "out/hall", "--histogram-format=pdf", "x"});
    EXPECT_EQ(images.histogram_prefix, "out/hall");
    EXPECT_TRUE(images.histograms_as_pdf);

    EXPECT_EQ(parse_cli_options({"x"}).jobs, 0u);  // one per core
    EXPECT_EQ(parse_cli_options({"--jobs", "1", "x"}).jobs, 1u);
    EXPECT_EQ(parse_cli_options({"--jobs=12", "x"}).jobs, 12u);
    EXPECT_EQ(parse_cli_options({"x"}).format, OutputFormat::text);
    EXPECT_FALSE(parse_cli_options({"x"}).per_file);
    EXPECT_EQ(parse_cli_options({"--format", "csv", "x"}).format, OutputFormat::csv);
    EXPECT_EQ(parse_cli_options({"--format=json", "x"}).format, OutputFormat::json);
    const CliOptions per_file = parse_cli_options({"--per-file", "--format", "text", "x"});
    EXPECT_TRUE(per_file.per_file);
    EXPECT_EQ(per_file.format, OutputFormat::text);

    EXPECT_FALSE(parse_cli_options({"x"}).quiet);
    EXPECT_TRUE(parse_cli_options({"-q", "x"}).quiet);
    EXPECT_TRUE(parse_cli_options({"--quiet", "x"}).quiet);
    EXPECT_EQ(parse_cli_options({"-", "x", "-"}).files, (std::vector<std::string>{"-", "x", "-"}));
}

TEST(CliOptions, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "x"},
        {"--crest-factor", "6", "x"},
        {"--crest-factor"},
        {"--noise", "1,2,3,4,5,6", "x"},
        {"--noise", "1,2,3,4,5,6,7,8", "x"},
        {"--noise", "1,2,3,4,5,6,60,5", "x"},
        {"--noise", "1,2,3,,5,6,7", "x"},
        {"--noise", "1,2,3,4,5,6,7", "--no-noise", "x"},
        {"--no-masking=1", "x"},
        {},
        {"--no-masking"},
        {"--histograms", "", "x"},
        {"--histograms", "p", "--histogram-format", "svg", "x"},
        {"--histogram-format", "pdf", "x"},
        {"--version=1"},
        {"--format", "CSV", "x"},
        {"--format", "x"},
        {"--per-file=yes", "x"},
        {"--per-file", "--format", "csv", "x"},
        {"--format=json", "--per-file", "x"},
        {"--jobs", "0", "x"},
        {"--jobs", "-2", "x"},
        {"--jobs", "+2", "x"},
        {"--jobs", "2.5", "x"},
        {"--jobs", "", "x"},
        {"--jobs", "99999999999", "x"},
        {"--jobs"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_THROW(parse_cli_options(args), UsageError);
    }
    EXPECT_TRUE(parse_cli_options({"--help"}).help);
    // --version stops before the checks that need files, like --help.
    EXPECT_TRUE(parse_cli_options({"--version"}).version);
    EXPECT_TRUE(parse_cli_options({"--no-noise", "--noise=1,2,3,4,5,6,7", "--version"}).version);
    EXPECT_FALSE(parse_cli_options({"--help"}).version);
}

}  // namespace
}  // namespace korax
