// SPDX-License-Identifier: GPL-3.0-or-later
// korax-cli --format csv / json and --per-file on a two-file fixture, with
// settings that keep the numbers checkable by hand: crest factor 3 dB and no
// speech spectrum leave every band level as measured, and noise is excluded
// (-20 dB in every band).
//
// room_a.csv: a blank line, test point 1 (raw MTI 0.30, poor), a blank line,
// test points 2..10 (raw MTI 0.70, all equal); every band at 60 dB.
// room_b.csv: test points 1 and 2 (raw MTI 0.60), the 500 Hz level of the
// second one empty, so its level, Z and A are NaN.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/batch_run.h"
#include "platform/platform.h"
#include "test_files.h"

namespace korax {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The folder ends in a slash so that file names can be appended directly. The paths built here go
// to the parser as arguments and are also the expected text of the file columns, so both sides
// must use the same string.
const std::string DATA = std::string(KORAX_TEST_DATA_DIR) + "/export/";
const std::string ROOM_A = DATA + "room_a.csv";
const std::string ROOM_B = DATA + "room_b.csv";
// Stands for a file that reads without error and yields no test point, which the tests of empty
// sets and of the per-file blocks rely on.
const std::string BLANK_ONLY = std::string(KORAX_TEST_DATA_DIR) + "/input/blank_lines_only.csv";
const std::vector<std::string> HAND_SETTINGS = {"--crest-factor", "3", "--no-speech-spectrum", "--no-noise"};

// 60 dB in all seven bands: 60 + 10 log10(7).
constexpr double FLAT_60_Z = 68.45098040014257;
// -20 dB in all seven bands: -20 + 10 log10(7).
constexpr double EXCLUDED_NOISE_Z = -11.549019599857433;

// The analysis is kept beside the text made from it, so a test can compare a number read back from
// the text with the very double that was written.
struct Exported {
    AnalyzedRun run;
    std::string text;
};

// Goes through parsing, analysis, report and output in this process, without starting korax-cli.
// The files follow the options, and their order decides the numbering of the test points. The
// report is built from out.run, so the analysis has to be in place before the text is made.
Exported export_files(std::vector<std::string> args, const std::vector<std::string>& files) {
    args.insert(args.end(), files.begin(), files.end());
    const CliOptions options = parse_cli_options(args);
    Exported out{batch_analysis(options), {}};
    out.text = batch_output(out.run, batch_report(out.run, options), options);
    return out;
}

// Takes its list by value, so HAND_SETTINGS itself stays as it is and can be extended differently
// by each test. An option and its value must be given next to each other, in that order.
std::vector<std::string> with(std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
}

// RFC 4180 records, LF line ends.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    // Starts with one record holding one empty field, so rows.back().back() exists from the first
    // character on.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Fetched anew for each character, because adding a field or a record below can move the
        // strings and leave an older reference dangling.
        std::string& field = rows.back().back();
        if (quoted) {
            // Inside quotes, commas and line ends are plain text. Two quotes in a row are one
            // quote of the value, and ++i steps over the second: the field "a""b" reads as a"b. A
            // single quote ends the quoted part.
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // The new field starts empty, so a,,b gives three fields and a trailing comma gives an
            // empty last one.
            rows.back().emplace_back();
        } else if (c == '\n') {
            // The argument is the number of fields: the next record begins with one empty field,
            // as the first did.
            rows.emplace_back(1);
        } else {
            field += c;
        }
    }
    // The LF that ends the last record has already opened another one. It must still be a single
    // empty field, and it is dropped so that rows.size() counts real lines, the header included.
    EXPECT_EQ(rows.back(), std::vector<std::string>(1)) << "the last line ends in LF";
    rows.pop_back();
    return rows;
}

// The whole text must be one number: an empty field, a leading space or trailing characters fail
// the check. Where nothing can be read, v keeps its NaN. from_chars ignores the locale, so the
// decimal sign is a point on every machine.
double read_double(const std::string& text) {
    double v = std::nan("");
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "\"" << text << "\"";
    return v;
}

// Stricter than ==, which takes 0.0 and -0.0 for equal, and different for NaN, which never equals
// itself under ==. It shows that a number lost nothing on its way through text.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CsvExport, HeaderOriginsAndNumbersFieldByField) {
    const Exported out = export_files(with(HAND_SETTINGS, {"--format", "csv"}), {ROOM_A, ROOM_B});
    EXPECT_EQ(out.text.find('\r'), std::string::npos);
    const auto rows = parse_csv(out.text);
    // The header, ten test points of room_a and two of room_b.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(out.text.substr(0, out.text.find('\n')),
              "file,testpoint,testpoint_in_file,first_line,STIr,band,CIS,Z,A,L125,L250,L500,L1k,L2k,L4k,L8k,"
              "MTI125,MTI250,MTI500,MTI1k,MTI2k,MTI4k,MTI8k");

    // row counts the header as row 0, so the matching analysis result is at row - 1. test_point
    // runs on through all files, while in_file starts again at 1: row 11 is test point 11 of the
    // run and the first of room_b.
    struct Origin {
        std::size_t row;
        std::string file, test_point, in_file, first_line, band;
    };
    // First lines count the blank lines of room_a: 2, then 10 + 7 (k - 2).
    const std::vector<Origin> origins = {
        {1, ROOM_A, "1", "1", "2", "U"},   {2, ROOM_A, "2", "2", "10", "C"},
        {3, ROOM_A, "3", "3", "17", "C"},  {10, ROOM_A, "10", "10", "66", "C"},
        {11, ROOM_B, "11", "1", "1", "E"}, {12, ROOM_B, "12", "2", "8", "A"},
    };
    for (const Origin& o : origins) {
        SCOPED_TRACE("row " + std::to_string(o.row));
        const std::vector<std::string>& r = rows[o.row];
        // Checked before any field is indexed: 4 columns of origin, STIr, band, CIS, Z, A, 7
        // levels from index 9 and 7 MTI from index 16 make 23.
        ASSERT_EQ(r.size(), 23u);
        EXPECT_EQ(r[0], o.file);
        EXPECT_EQ(r[1], o.test_point);
        EXPECT_EQ(r[2], o.in_file);
        EXPECT_EQ(r[3], o.first_line);
        EXPECT_EQ(r[5], o.band);
        const double stir = read_double(r[4]);
        EXPECT_TRUE(same_bits(stir, out.run.results[o.row - 1].STIr)) << r[4];
        // CIS is derived from STIr, so it is recomputed from the value just read. An STIr of 1
        // would give a CIS of 1, and 0.1 would give 0. The comparison allows for rounding in the
        // last places.
        EXPECT_DOUBLE_EQ(read_double(r[6]), 1.0 + std::log10(stir));
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_TRUE(same_bits(read_double(r[16 + k]), out.run.results[o.row - 1].MTI_unw[k]))
                << r[16 + k];
    }
    // Levels as measured, written as the shortest text of the double.
    EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 9, rows[1].begin() + 16),
              std::vector<std::string>(7, "60"));
    // Z is a sum over bands, so a rounding difference in the last places is accepted here, unlike
    // for the level texts.
    EXPECT_DOUBLE_EQ(read_double(rows[1][7]), FLAT_60_Z);
    EXPECT_EQ(std::vector<std::string>(rows[11].begin() + 9, rows[11].begin() + 16),
              (std::vector<std::string>{"66", "64", "62", "60", "58", "56", "54"}));
    // The empty 500 Hz level: NaN level, Z and A are empty fields.
    EXPECT_EQ(rows[12][7], "");
    EXPECT_EQ(rows[12][8], "");
    EXPECT_EQ(rows[12][11], "");
    // The 250 Hz level next to the gap keeps its number, so the empty field has not shifted the
    // columns.
    EXPECT_EQ(rows[12][10], "64");
}

TEST(CsvExport, FullPrecisionAndQuotedPaths) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file name with double quotes";
#else
    test::ScratchDir dir("korax-export");
    // The comma forces the path into quotes, and the quotes inside it must then be doubled, so one
    // name covers both rules.
    const std::string odd = (dir / "room \"b\", copy.csv").string();
    fs::copy_file(DATA + "precision.csv", odd);
    // Default settings: 78 dB - 9 dB crest + 0.5 dB speech correction is
    // 69.5, but 44.4 at 8 kHz (77.4 - 9 - 24) is not exactly 44.4 as a double.
    const Exported out = export_files({"--format=csv"}, {odd});
    const auto rows = parse_csv(out.text);
    ASSERT_EQ(rows.size(), 2u);
    // The parser above undoes the quoting and must return the path unchanged. The check after it
    // looks at the raw text, so a mistake shared by writer and parser would still show.
    EXPECT_EQ(rows[1][0], odd);
    EXPECT_NE(out.text.find("\n\"" + dir.path().string() + "/room \"\"b\"\", copy.csv\",1,1,1,"),
              std::string::npos)
        << out.text;
    // The shortest text that reads back as the same double needs 17 digits here. Writing 44.4
    // would name a neighbouring double and fail the bit comparison below.
    EXPECT_EQ(rows[1][15], "44.400000000000006");
    EXPECT_EQ(rows[1][10], "69.5");
    EXPECT_TRUE(same_bits(read_double(rows[1][15]), out.run.results[0].SPLs[6]));
#endif
}

TEST(JsonExport, DocumentFieldByField) {
    const Exported out = export_files(with(HAND_SETTINGS, {"--format", "json"}), {ROOM_A, ROOM_B});
    ASSERT_EQ(out.text.back(), '\n');
    // Text that is not valid JSON makes parse throw, which fails the test.
    const json doc = json::parse(out.text);

    EXPECT_EQ(doc["version"], "1.08");
    // Compares the whole object, so an additional or absent key fails as well. Key order plays no
    // part in this json type, and 3 equals 3.0.
    EXPECT_EQ(doc["settings"],
              json::parse(R"({"crest_factor_db": 3, "speech_spectrum": false, "masking": true,
        "hearing_threshold": true, "noise_included": false,
        "noise_levels_db": [-20, -20, -20, -20, -20, -20, -20]})"));
    // The paths are pasted into the JSON text without escaping, so the fixture folder must have no
    // quote or backslash in its path.
    EXPECT_EQ(doc["files"], json::parse(R"([{"path": ")" + ROOM_A + R"(", "testpoints": 10},
                                            {"path": ")" +
                                        ROOM_B + R"(", "testpoints": 2}])"));

    const json& tps = doc["testpoints"];
    ASSERT_EQ(tps.size(), 12u);
    // Ten test points of room_a come first, so index 11 is the second one of room_b, the one with
    // the empty level.
    const json& second = tps[11];
    EXPECT_EQ(second["file"], ROOM_B);
    EXPECT_EQ(second["testpoint"], 12);
    EXPECT_EQ(second["testpoint_in_file"], 2);
    EXPECT_EQ(second["first_line"], 8);
    EXPECT_EQ(second["band"], "A");
    // JSON has no NaN, so a value that could not be computed is null. The key itself stays.
    EXPECT_TRUE(second["Z"].is_null());
    EXPECT_TRUE(second["A"].is_null());
    EXPECT_EQ(second["L"], json::parse("[66, 64, null, 60, 58, 56, 54]"));
    ASSERT_EQ(second["MTI"].size(), 7u);
    EXPECT_EQ(tps[0]["first_line"], 2);
    EXPECT_EQ(tps[0]["band"], "U");
    EXPECT_DOUBLE_EQ(tps[0]["Z"].get<double>(), FLAT_60_Z);

    // STIr and every MTI travel as text and come back as the same double.
    for (std::size_t i = 0; i < tps.size(); ++i) {
        SCOPED_TRACE("test point " + std::to_string(i + 1));
        const json again = json::parse(tps[i].dump());
        EXPECT_TRUE(same_bits(again["STIr"].get<double>(), out.run.results[i].STIr));
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_TRUE(same_bits(again["MTI"][k].get<double>(), out.run.results[i].MTI_unw[k]));
        EXPECT_DOUBLE_EQ(again["CIS"].get<double>(), 1.0 + std::log10(again["STIr"].get<double>()));
    }
}

// The STIr values of the fixture, taken from its own test points.
struct FixtureStir {
    // poor is test point 1 of room_a, good is the value shared by its other nine, and b1 and b2
    // are the two of room_b.
    double poor, good, b1, b2;
};

// The indexes hold only for a document made from ROOM_A followed by ROOM_B. A null STIr would
// throw in the conversion to double.
FixtureStir fixture_stir(const json& doc) {
    return {doc["testpoints"][0]["STIr"], doc["testpoints"][1]["STIr"], doc["testpoints"][10]["STIr"],
            doc["testpoints"][11]["STIr"]};
}

// The minimum and maximum are picked from the test points, so they must match exactly, while the
// mean is computed and may differ in the last places. The deviation gets an absolute tolerance
// because it can be 0, where a relative one would leave no room for rounding.
void expect_stir(const json& set, double min, double max, double mean, double sd) {
    EXPECT_EQ(set["STIr"]["min"].get<double>(), min);
    EXPECT_EQ(set["STIr"]["max"].get<double>(), max);
    EXPECT_DOUBLE_EQ(set["STIr"]["mean"].get<double>(), mean);
    EXPECT_NEAR(set["STIr"]["sd"].get<double>(), sd, 1e-15);
}

// One percentage serves all three thresholds, because no STIr of the fixture lies between them:
// the poor one is below 0.36 and the others are above 0.50.
void expect_shares(const json& set, double percent) {
    for (const char* key : {"0.40", "0.45", "0.50"})
        EXPECT_DOUBLE_EQ(set["shares_percent"][key].get<double>(), percent);
}

// The keys of the settings in the document's order: masking from the band below
// after masking, and only while it acts.
TEST(JsonExport, SettingsKeysInOrder) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> keys;
    };
    const std::vector<std::string> all_keys = {
        "crest_factor_db",   "speech_spectrum", "masking",        "masking_from_band_below",
        "hearing_threshold", "noise_included",  "noise_levels_db"};
    std::vector<std::string> without = all_keys;
    // Index 3 is masking_from_band_below, so this line depends on the order of all_keys.
    without.erase(without.begin() + 3);
    const Case cases[] = {
        {{"--format", "json"}, without},
        {{"--format", "json", "--masking-from-band-below"}, all_keys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // ordered_json keeps the keys as they stand in the text. The plain json type sorts them by
        // name and would hide a wrong order.
        const auto doc = nlohmann::ordered_json::parse(export_files(c.args, {ROOM_A}).text);
        std::vector<std::string> keys;
        for (const auto& item : doc["settings"].items()) keys.push_back(item.key());
        EXPECT_EQ(keys, c.keys);
        // The document is const, and reading an absent key from a const object is not allowed, so
        // the key is looked up first. The first case does not have it.
        if (doc["settings"].contains("masking_from_band_below")) {
            EXPECT_EQ(doc["settings"]["masking_from_band_below"], true);
        }
    }
}

TEST(JsonExport, SetsOfTheRunAndOfEachFileAgainstAHandCheck) {
    const json doc =
        json::parse(export_files(with(HAND_SETTINGS, {"--format", "json"}), {ROOM_A, ROOM_B}).text);
    const FixtureStir s = fixture_stir(doc);
    // These four checks fix the order poor < b1 < good < b2. The minima, maxima and shares
    // expected below are worked out from it, so the test stops here if the fixture no longer fits.
    ASSERT_LT(s.poor, 0.36);  // band U
    ASSERT_GT(s.b1, 0.5);     // every test point but the poor one reaches 0.50
    ASSERT_GT(s.good, s.b1);
    ASSERT_GT(s.b2, s.good);

    ASSERT_EQ(doc["per_file"].size(), 2u);
    const json& a = doc["per_file"][0];
    EXPECT_EQ(a["path"], ROOM_A);
    {
        SCOPED_TRACE("room_a, all ten");
        const json& all = a["all"];
        EXPECT_EQ(all["testpoints"], 10);
        const double mean = (s.poor + 9 * s.good) / 10;
        // The deviation divides by the number of test points, not by one less. With 0.302 once and
        // 0.678 nine times the mean is 0.640 and the deviation about 0.113.
        const double sd = std::sqrt((std::pow(s.poor - mean, 2) + 9 * std::pow(s.good - mean, 2)) / 10);
        expect_stir(all, s.poor, s.good, mean, sd);
        // Nine of ten test points reach each threshold.
        expect_shares(all, 90.0);
        EXPECT_EQ(all["band_of_mean"], "C");  // (0.302 + 9 x 0.678) / 10 = 0.640
        for (const char* z_a : {"Z", "A"})
            EXPECT_EQ(all[z_a]["min"], all[z_a]["max"]) << z_a;  // every band at 60 dB in every test point
        EXPECT_DOUBLE_EQ(all["Z"]["mean"].get<double>(), FLAT_60_Z);
        EXPECT_EQ(all["level_mean_db"], json::parse("[60, 60, 60, 60, 60, 60, 60]"));
        // Level minus noise level in each band: 60 - (-20) = 80.
        EXPECT_EQ(all["snr_db"], json::parse("[80, 80, 80, 80, 80, 80, 80]"));
        EXPECT_DOUBLE_EQ(all["noise_total_db"]["Z"].get<double>(), EXCLUDED_NOISE_Z);
        const json& mti_good = doc["testpoints"][1]["MTI"];
        const json& mti_poor = doc["testpoints"][0]["MTI"];
        // The MTI are averaged band by band over the test points, with the nine equal ones
        // weighted 9.
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_DOUBLE_EQ(all["mti_mean"][k].get<double>(),
                             (mti_poor[k].get<double>() + 9 * mti_good[k].get<double>()) / 10);
    }
    {
        SCOPED_TRACE("room_a, best 90 %: the poor one dropped");
        const json& best = a["best90"];
        EXPECT_EQ(best["testpoints"], 9);
        // The nine left are equal, so minimum, maximum and mean coincide and the deviation is 0.
        expect_stir(best, s.good, s.good, s.good, 0.0);
        expect_shares(best, 100.0);
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_DOUBLE_EQ(best["mti_mean"][k].get<double>(), doc["testpoints"][1]["MTI"][k].get<double>());
    }
    const json& b = doc["per_file"][1];
    EXPECT_EQ(b["path"], ROOM_B);
    // 90 % of two is 1.8, and both test points stay, so the two sets must have the same numbers.
    for (const char* set : {"all", "best90"}) {
        SCOPED_TRACE(std::string("room_b, ") + set + ": two test points, nothing dropped");
        const json& st = b[set];
        EXPECT_EQ(st["testpoints"], 2);
        // For two values the deviation is half their distance: (0.739 - 0.593) / 2 = 0.073.
        expect_stir(st, s.b1, s.b2, (s.b1 + s.b2) / 2, (s.b2 - s.b1) / 2);
        expect_shares(st, 100.0);
        EXPECT_EQ(st["band_of_mean"], "C");  // (0.593 + 0.739) / 2 = 0.666
        // The NaN level of test point 2 makes Z, A and the 500 Hz means unknown.
        EXPECT_EQ(st["Z"], json::parse(R"({"min": null, "max": null, "mean": null})"));
        EXPECT_EQ(st["A"], st["Z"]);
        EXPECT_EQ(st["level_mean_db"], json::parse("[66, 64, null, 60, 58, 56, 54]"));
        // The unknown level leaves a gap in its own band only; in the others the noise is
        // subtracted as usual, 66 - (-20) = 86.
        EXPECT_EQ(st["snr_db"], json::parse("[86, 84, null, 80, 78, 76, 74]"));
    }
    {
        SCOPED_TRACE("whole run: twelve test points, the poor one is the one dropped");
        const json& all = doc["summary"]["all"];
        EXPECT_EQ(all["testpoints"], 12);
        EXPECT_EQ(all["STIr"]["min"].get<double>(), s.poor);
        EXPECT_EQ(all["STIr"]["max"].get<double>(), s.b2);
        EXPECT_DOUBLE_EQ(all["STIr"]["mean"].get<double>(), (s.poor + 9 * s.good + s.b1 + s.b2) / 12);
        // Eleven of twelve reach each threshold, about 91.7 %.
        expect_shares(all, 1100.0 / 12);
        EXPECT_TRUE(all["Z"]["mean"].is_null());
        const json& best = doc["summary"]["best90"];
        // 90 % of twelve is 10.8, and eleven stay. The set is chosen over the whole run, not put
        // together from the sets of the files.
        EXPECT_EQ(best["testpoints"], 11);
        // With the poor one gone, the lowest STIr is the first of room_b.
        EXPECT_EQ(best["STIr"]["min"].get<double>(), s.b1);
        expect_shares(best, 100.0);
    }
}

TEST(JsonExport, TheStatisticsAreTheReportsNumbers) {
    const std::vector<std::string> files = {ROOM_A, ROOM_B};
    const json doc = json::parse(export_files(with(HAND_SETTINGS, {"--format", "json"}), files).text);
    // Without --format the output is the text report.
    const std::string text = export_files(HAND_SETTINGS, files).text;
    const json& best = doc["summary"]["best90"];
    // Block 2 of the report, rounded as the report rounds.
    const std::string mean_line =
        fmt::format("Mean    = {:5.3f} (SD={:5.3f})", best["STIr"]["mean"].get<double>(),
                    best["STIr"]["sd"].get<double>());
    // The searches below start here, because block 1 has lines of the same form and could satisfy
    // them with its own numbers.
    const std::size_t block2 = text.find("Best 90% of STIr");
    ASSERT_NE(block2, std::string::npos);
    // The line ends on both sides make it a match of a whole line.
    EXPECT_NE(text.find("\n" + mean_line + "\n", block2), std::string::npos) << mean_line << "\n" << text;
    EXPECT_NE(text.find("\nTestpoints:                           11\n", block2), std::string::npos);
}

TEST(Exports, EmptySetsAndRuns) {
    {
        SCOPED_TRACE("a file without a test point beside one with two");
        const json doc = json::parse(export_files({"--format", "json"}, {BLANK_ONLY, ROOM_B}).text);
        EXPECT_EQ(doc["files"][0]["testpoints"], 0);
        EXPECT_EQ(doc["testpoints"][0]["file"], ROOM_B);
        // The empty file stays in the list of files but takes no number, so the first test point
        // of the run belongs to the second file.
        EXPECT_EQ(doc["testpoints"][0]["testpoint"], 1);
        for (const char* set : {"all", "best90"}) {
            const json& empty = doc["per_file"][0][set];
            EXPECT_EQ(empty["testpoints"], 0);
            // Every key is still there, so a reader finds the same structure with and without test
            // points.
            EXPECT_EQ(empty["STIr"], json::parse(R"({"min": null, "max": null, "mean": null, "sd": null})"));
            EXPECT_EQ(empty["shares_percent"], json::parse(R"({"0.40": null, "0.45": null, "0.50": null})"));
            EXPECT_TRUE(empty["band_of_mean"].is_null());
            EXPECT_EQ(empty["mti_mean"], json::parse("[null, null, null, null, null, null, null]"));
            EXPECT_EQ(doc["per_file"][1][set]["testpoints"], 2);
        }
    }
    {
        SCOPED_TRACE("a run without a test point");
        const json doc = json::parse(export_files({"--format", "json"}, {BLANK_ONLY}).text);
        // An empty array, not null.
        EXPECT_EQ(doc["testpoints"], json::array());
        EXPECT_EQ(doc["summary"]["all"]["testpoints"], 0);
        EXPECT_TRUE(doc["summary"]["best90"]["STIr"]["mean"].is_null());
        EXPECT_EQ(export_files({"--format", "csv"}, {BLANK_ONLY}).text.find('\n'),
                  export_files({"--format", "csv"}, {BLANK_ONLY}).text.size() - 1)
            << "the header line alone";
    }
}

// A path on Linux may be any bytes; both exports are UTF-8 all the same, each
// invalid sequence (its longest start that could have begun a character) one U+FFFD.
TEST(Exports, APathThatIsNotUtf8IsWrittenWithReplacementCharacters) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a Windows path is UTF-16 text, never bytes that are not UTF-8";
#else
    test::ScratchDir dir("korax-export");
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        const char* name;
        // file is the name on disk, byte for byte, and exported is the name both exports must show
        // for it.
        std::string file, exported;
        bool quoted_in_csv = false;  // then a quote in `exported` is doubled in the CSV
    };
    // E2 82 and F0 9F 98 are each the start of a character, so each becomes one mark. After ED
    // only 80 to 9F may follow, so ED A0 80 breaks at once and gives three marks. C0 can begin no
    // character, so C0 AF gives two.
    const std::vector<Case> cases = {
        {"Latin-1", "caf\xe9.csv", "caf" + fffd + ".csv"},
        {"valid UTF-8 kept", "caf\xc3\xa9.csv", "caf\xc3\xa9.csv"},
        {"a cut three-byte sequence", "a\xe2\x82.csv", "a" + fffd + ".csv"},
        {"a cut four-byte sequence", "a\xf0\x9f\x98.csv", "a" + fffd + ".csv"},
        {"a surrogate", "a\xed\xa0\x80.csv", "a" + fffd + fffd + fffd + ".csv"},
        {"an overlong slash", "a\xc0\xaf.csv", "a" + fffd + fffd + ".csv"},
        {"quoted for its comma and quote", "a,\xff\"b.csv", "a," + fffd + "\"b.csv", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.file).string();
        fs::copy_file(ROOM_B, path);
        const std::string exported = dir.path().string() + "/" + c.exported;
        const json doc = json::parse(export_files({"--format", "json"}, {path}).text);
        EXPECT_EQ(doc["files"][0]["path"], exported);
        EXPECT_EQ(doc["testpoints"][0]["file"], exported);
        EXPECT_EQ(doc["files"][0]["testpoints"], 2);

        std::string field = exported;
        // insert changes field in place and doubles its first quote, then the outer quotes go
        // around the result. This suffices because the name has one quote; the scratch folder's
        // path must have none.
        if (c.quoted_in_csv) field = "\"" + field.insert(field.find('"'), 1, '"') + "\"";
        const std::string csv = export_files({"--format", "csv"}, {path}).text;
        const std::string row = csv.substr(csv.find('\n') + 1);
        // Including the comma proves that the field ends there and has no further characters.
        EXPECT_EQ(row.substr(0, field.size() + 1), field + ",") << row;
    }
#endif
}

// A band level of 1e6 dB makes Z and A infinite: no value, in CSV as in JSON,
// as for a NaN; the finite fields beside them keep their numbers.
TEST(Exports, ValuesThatAreNotFiniteAreNoValueInBoth) {
    test::ScratchDir dir("korax-export");
    const fs::path loud = dir / "loud.csv";
    // One test point of seven lines, one for each band. Adding levels means raising 10 to a tenth
    // of each: 1e6 dB asks for 10 to the power 100000, far beyond the largest double of about
    // 1.8e308, so the sum overflows to infinity.
    test::write_file(loud, "1,0.60,1e6\n2,0.60,64\n3,0.60,62\n4,0.60,60\n5,0.60,58\n6,0.60,56\n7,0.60,54\n");
    const std::string csv = export_files(with(HAND_SETTINGS, {"--format", "csv"}), {loud.string()}).text;
    const std::string row = csv.substr(csv.find('\n') + 1);
    // file, testpoint, testpoint_in_file, first_line, STIr, band, CIS, then Z and A empty, then L125 as read.
    const std::size_t z = [&] {
        std::size_t at = 0;
        // Each round moves just past the next comma, so after seven rounds the position is the
        // start of Z. This needs a path without a comma.
        for (int field = 0; field < 7; ++field) at = row.find(',', at) + 1;
        return at;
    }();
    // The 12 characters are an empty Z, an empty A, L125 as 1000000 and L250 as 64.
    EXPECT_EQ(row.substr(z, 12), ",,1000000,64") << row;
    EXPECT_EQ(row.find("inf"), std::string::npos) << row;

    const json doc =
        json::parse(export_files(with(HAND_SETTINGS, {"--format", "json"}), {loud.string()}).text);
    EXPECT_TRUE(doc["testpoints"][0]["Z"].is_null());
    EXPECT_TRUE(doc["testpoints"][0]["A"].is_null());
    // The level itself is finite and is written as a number, although the sums made from it are
    // not.
    EXPECT_EQ(doc["testpoints"][0]["L"][0], 1e6);
}

TEST(PerFileReport, TwoBlocksForEachFileAfterTheRunsOwn) {
    // The file without a test point stands in the middle, so its blocks are checked between those
    // of two ordinary files.
    const std::vector<std::string> files = {ROOM_A, BLANK_ONLY, ROOM_B};
    const std::string plain = export_files(HAND_SETTINGS, files).text;
    const std::string per_file = export_files(with(HAND_SETTINGS, {"--per-file"}), files).text;
    // --per-file must leave the run's own report untouched, byte for byte. The test has to stop if
    // it does not, because taking the rest below would throw on a shorter text.
    ASSERT_EQ(per_file.substr(0, plain.size()), plain);
    // The fixture folder differs between machines; the golden file names it DATA/.
    std::string added = per_file.substr(plain.size());
    // Two folders are replaced because the blank file lies in input/ and the rooms in export/.
    // Each search starts from the beginning again and ends when the folder no longer occurs, so
    // DATA/ must not itself contain the folder's path.
    for (const std::string& dir : {DATA, std::string(KORAX_TEST_DATA_DIR) + "/input/"})
        for (std::size_t at; (at = added.find(dir)) != std::string::npos;)
            added.replace(at, dir.size(), "DATA/");
    EXPECT_EQ(added, test::read_file(DATA + "per_file_report.txt"));
}

// A record without the run's report: the text writer makes it, the same as the
// one korax-cli prints from what its analysis fed the report.
TEST(Exports, TheReportWriterWithoutAReportPrintsKoraxClisReport) {
    const std::vector<std::string> files = {ROOM_A, BLANK_ONLY, ROOM_B};
    const std::vector<std::string> args = with(HAND_SETTINGS, {"--per-file"});
    // The files stand in the same order as in the call of export_files below, so both sides
    // analyse the same run with the same options.
    const CliOptions options = parse_cli_options(with(args, {ROOM_A, BLANK_ONLY, ROOM_B}));
    const AnalyzedRun run = batch_analysis(options);
    // No report is passed in, so the writer has to build it from the run and the settings, which
    // must be those the run was analysed with.
    EXPECT_EQ(report_export({.run = run, .settings = options.settings, .per_file = true}),
              export_files(args, files).text);
}

TEST(CliProcess, EachFormatGoesToTheOutputFile) {
    test::ScratchDir dir("korax-export");
    for (const std::string format : {"text", "csv", "json"}) {
        SCOPED_TRACE(format);
        const fs::path out = dir / ("out." + format);
        const std::vector<std::string> args = {"--format", format, "-o", out.string(), ROOM_A, ROOM_B};
        // Runs the built program as its own process, with both output streams caught in files, so
        // the command line, the exit status and the writing of the file are covered too.
        const int status = platform::run_process(KORAX_CLI_PATH, args, dir / "stdout", dir / "stderr");
        EXPECT_EQ(status, 0) << test::read_file(dir / "stderr");
        // With -o nothing may appear on standard output.
        EXPECT_EQ(test::read_file(dir / "stdout"), "");
        // The file must equal what the same options give inside this process, so the checks of the
        // other tests hold for the program's output as well.
        EXPECT_EQ(test::read_file(out), export_files({"--format", format}, {ROOM_A, ROOM_B}).text);
    }
}

}  // namespace
}  // namespace korax
