// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/measurement_file.h"
#include "syntax/decimal_number.h"

namespace korax {
namespace {

// Tests how measurement text becomes blocks of seven rows, and which line and reason a
// MeasurementFileError names when the text cannot be read. Tests of whole fixture files go through
// read_test_points, while most others build their text in memory and pass it to parse_test_points.
// The helpers turn a thrown error into a comparable Failure, or put one row under test among valid
// ones so that its place in the file gives both the expected line and the expected band. Reasons
// are compared as whole strings, so an extra or absent hint fails a test just as a wrong one does.
const std::string DATA_DIR = std::string(KORAX_TEST_DATA_DIR) + "/input/";
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Row i of the fixtures reads "i,0.5+i/100,50+i".
void expect_fixture_rows(const std::vector<TestPointBlock>& points, std::size_t point, int first_row) {
    // Guards the indexing below. A fatal assertion leaves only this helper, so callers also assert
    // the number of points themselves.
    ASSERT_LT(point, points.size());
    for (std::size_t band = 0; band < BAND_COUNT; ++band) {
        SCOPED_TRACE("band " + std::to_string(band));
        // With first_row 8, band 2 stands for row 10: mti_raw 0.5 + 10/100 = 0.6 and SPL 50 + 10 =
        // 60.
        const int i = first_row + static_cast<int>(band);
        EXPECT_DOUBLE_EQ(points[point].mti_raw[band], 0.5 + i / 100.0);
        EXPECT_DOUBLE_EQ(points[point].SPL[band], 50.0 + i);
    }
}

void expect_same_or_both_nan(double value, double expected) {
    // NaN is unequal to everything, itself included, so EXPECT_DOUBLE_EQ would fail even when both
    // are NaN. A NaN where a number is expected still fails in the other branch.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value)) << value;
    } else {
        EXPECT_DOUBLE_EQ(value, expected);
    }
}

struct Failure {
    // Counted from 1 over physical lines, blank ones included.
    std::size_t line;
    // The message without the path and line that what() puts in front of it.
    std::string reason;
};

// Empty when the text reads. Only MeasurementFileError is caught, so any other exception reaches
// GoogleTest and fails the test. The name "t.csv" matters to one caller: the gzip hint repeats it
// in its command.
std::optional<Failure> failure_of(std::string_view text) {
    try {
        parse_test_points(text, "t.csv");
    } catch (const MeasurementFileError& error) {
        return Failure{error.line(), error.reason()};
    }
    return std::nullopt;
}

// A table of texts that fail to read, each with the line and the reason it must name.
struct FailureCase {
    const char* name;
    // A std::string rather than a C string, so that a case can hold NUL bytes when it gives an
    // explicit length.
    std::string text;
    std::size_t line;
    // A std::string because the hint cases join a base reason and a hint at run time.
    std::string reason;
};

void expect_failures(const std::vector<FailureCase>& cases) {
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failure_of(c.text);
        // Stops before an empty optional is dereferenced. This also ends the table, so the cases
        // after a text that unexpectedly reads do not run.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->line, c.line);
        EXPECT_EQ(failure->reason, c.reason);
    }
}

// Seven valid rows with row `index` (0-based) replaced by `row`.
std::string seven_rows_with(std::size_t index, const std::string& row) {
    std::string text;
    for (std::size_t i = 0; i < BAND_COUNT; ++i) {
        // Key i + 1 equals the row's line number as long as each row fills one line. An index of
        // BAND_COUNT or more replaces nothing and gives seven valid rows, which a caller uses as a
        // full block to append to.
        text += i == index ? row : std::to_string(i + 1) + ",0.5,60";
        text += '\n';
    }
    return text;
}

// Seven valid rows with `row` in place of row `index` (0-based). Without a
// `reason` they must read, and `check` looks at the replaced row's band; with one
// they must fail on that row's line with exactly that reason.
template <typename Check>
void expect_row_outcome(std::size_t index, const std::string& row, const char* reason, Check check) {
    const std::string text = seven_rows_with(index, row);
    if (reason == nullptr) {
        const auto points = parse_test_points(text, "t.csv");
        ASSERT_EQ(points.size(), 1u);
        // The index doubles as the band because rows fill a block in file order. It must therefore
        // be below BAND_COUNT, or the row would not be in the text at all.
        check(points[0], index);
    } else {
        const auto failure = failure_of(text);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->line, index + 1);
        EXPECT_EQ(failure->reason, reason);
    }
}

TEST(MeasurementFile, FixtureFiles) {
    struct Case {
        const char* file;
        std::size_t points;  // when it reads
        std::size_t line;    // when it fails: line and reason
        const char* reason;
    };
    // Fifteen rows give 15 / 7 = 2 points with one row left over, and six rows give no point but
    // no failure either. Texts without any row read as zero points in the same way.
    const Case cases[] = {
        {"rows_15.csv", 2, 0, ""},
        {"rows_7.csv", 1, 0, ""},
        {"rows_6.csv", 0, 0, ""},
        {"empty.csv", 0, 0, ""},
        {"blank_lines_only.csv", 0, 0, ""},
        {"empty_spl_row_3.csv", 1, 0, ""},
        {"two_fields.csv", 1, 0, ""},
        {"keys_any_order.csv", 1, 0, ""},
        {"trailing_empty_fields.csv", 1, 0, ""},
        {"bad_key_in_dropped_row.csv", 0, 15, "key \"x\" is not a number"},
        {"header_line.csv", 0, 1,
         "key \"Band\" is not a number (a header line? measurement files start with the first row of "
         "values)"},
        {"key_out_of_range.csv", 0, 2, "key \"9223372036854775808\" is outside the 64-bit range"},
        {"bad_spl.csv", 0, 5, "SPL \"--60\" is not a number"},
        {"invalid_utf8.csv", 0, 4, "not valid UTF-8 text"},
        {"decimal_commas.csv", 0, 1,
         "5 fields, but KORAX files have three (key, mti_raw, SPL) (commas inside numbers look like decimal "
         "commas: KORAX reads a decimal point)"},
        {"semicolons.csv", 0, 1,
         "key \"1;0\" is not a number (semicolons: KORAX files are comma-separated with a decimal point)"},
        {"utf16le.csv", 0, 1, "not valid UTF-8 text (UTF-16: save the file as UTF-8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = DATA_DIR + c.file;
        if (c.line == 0) {
            EXPECT_EQ(read_test_points(path).size(), c.points);
            continue;
        }
        try {
            read_test_points(path);
            // Reached only when nothing was thrown. ADD_FAILURE does not return, so the remaining
            // files are still tried.
            ADD_FAILURE() << "read without failure";
        } catch (const MeasurementFileError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
}

TEST(MeasurementFile, SevenRowsPerTestPointInBandOrderRestDropped) {
    const auto points = read_test_points(DATA_DIR + "rows_15.csv");
    ASSERT_EQ(points.size(), 2u);
    // Rows 1 to 7 form the first point and rows 8 to 14 the second; row 15 appears in neither.
    expect_fixture_rows(points, 0, 1);
    expect_fixture_rows(points, 1, 8);
}

TEST(MeasurementFile, EachFileIsGroupedOnItsOwn) {
    // A: 16 lines, line 8 empty, so 15 rows; B: 9 rows. Their left-overs never join.
    const auto a = read_test_points(DATA_DIR + "file_a.csv");
    const auto b = read_test_points(DATA_DIR + "file_b.csv");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 1u);
    expect_fixture_rows(a, 0, 1);
    expect_fixture_rows(a, 1, 8);
    // The size alone would not show a row carried over from the first file. The values would: band
    // 0 must be row 101, which is mti_raw 1.51 and SPL 151.
    expect_fixture_rows(b, 0, 101);
}

TEST(MeasurementFile, LineEndsBomAndBlankLinesChangeNothing) {
    // Every variant must give rows 1 to 14. A byte-order mark left in place would spoil the first
    // key, and a CR not taken as a line end would run rows together.
    for (const char* file : {"line_ends_lf.csv", "line_ends_crlf.csv", "line_ends_cr.csv", "bom_lf.csv",
                             "bom_crlf.csv", "blank_lines_around.csv"}) {
        SCOPED_TRACE(file);
        const auto points = read_test_points(DATA_DIR + file);
        ASSERT_EQ(points.size(), 2u);
        expect_fixture_rows(points, 0, 1);
        expect_fixture_rows(points, 1, 8);
    }
}

TEST(MeasurementFile, EmptyValueFieldsReadAsNaN) {
    const auto empty_spl = read_test_points(DATA_DIR + "empty_spl_row_3.csv");
    ASSERT_EQ(empty_spl.size(), 1u);
    EXPECT_DOUBLE_EQ(empty_spl[0].mti_raw[2], 0.53);
    EXPECT_TRUE(std::isnan(empty_spl[0].SPL[2]));
    // Row 4 keeps its place at index 3, so the empty field in row 3 left a NaN in its band and did
    // not drop the row.
    EXPECT_DOUBLE_EQ(empty_spl[0].SPL[3], 54.0);

    const auto two_fields = read_test_points(DATA_DIR + "two_fields.csv");
    ASSERT_EQ(two_fields.size(), 1u);
    EXPECT_DOUBLE_EQ(two_fields[0].mti_raw[4], 0.52);
    EXPECT_TRUE(std::isnan(two_fields[0].SPL[4]));
}

TEST(MeasurementFile, KeysInAnyOrderAndFormDoNotMoveTheBands) {
    const auto points = read_test_points(DATA_DIR + "keys_any_order.csv");
    ASSERT_EQ(points.size(), 1u);
    for (std::size_t band = 0; band < BAND_COUNT; ++band) {
        // The expected SPL rises with the position in the file, so this fails if rows were sorted
        // or placed by key.
        EXPECT_DOUBLE_EQ(points[0].SPL[band], 51.0 + static_cast<double>(band)) << "band " << band;
    }
}

// The key's value is the number syntax's (decimal_number_test); here: which keys a row may have.
TEST(MeasurementFile, KeyChecks) {
    struct Case {
        const char* key;
        const char* reason;  // nullptr when the key converts
    };
    // The range is decided by the exact value, not by the spelling: 92233720368547758070e-1 has
    // too many digits but equals 9223372036854775807 and fits. A double could not decide this,
    // since 9223372036854775807 and 9223372036854775808 both round to 2^63. Fractions and keys too
    // small for a double are accepted. Blanks and tabs around a key are trimmed, but a form feed
    // or vertical tab stays and makes it no number.
    const Case cases[] = {
        {"3.7", nullptr},
        {" \t42 \t", nullptr},
        {"1e-400", nullptr},
        {"9223372036854775807", nullptr},
        {"-9223372036854775808", nullptr},
        {"9.223372036854775807e18", nullptr},
        {"92233720368547758070e-1", nullptr},
        {"9223372036854775808", "key \"9223372036854775808\" is outside the 64-bit range"},
        {"9223372036854775808e0", "key \"9223372036854775808e0\" is outside the 64-bit range"},
        {"-1e400", "key \"-1e400\" is outside the 64-bit range"},
        {"", "key is empty"},
        {" \t ", "key is empty"},
        {"Band", "key \"Band\" is not a number"},
        {"\"5\"", "key \"\\\"5\\\"\" is not a number"},
        {"5e", "key \"5e\" is not a number"},
        {"nan", "key \"nan\" is not a number"},
        {"1 2", "key \"1 2\" is not a number"},
        {"\f5", "key \"\\x0C5\" is not a number"},
        {"5\v", "key \"5\\x0B\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key [") + c.key + "]");
        // Index 5 keeps the key off the first row, where "Band" would also bring the header hint.
        // The check does nothing because reading without a failure is all that a good key has to
        // show.
        expect_row_outcome(5, std::string(c.key) + ",0.5,60", c.reason,
                           [](const TestPointBlock&, std::size_t) {});
    }
}

TEST(MeasurementFile, ValueFields) {
    struct Case {
        const char* row;
        // Compared only when the row reads; failing cases fill them with 0.
        double mti_raw, SPL;
        const char* reason;  // nullptr when the row reads
    };
    // An empty or blank field reads as NaN, but the word "nan" is refused. Too small a value
    // becomes 0, while too large a one fails. Extra fields are allowed only if all are blank;
    // otherwise the count includes the blank ones, so "1,0.52,64.5,,,x," has 7 fields. The numbers
    // are checked before the field count, which is why "1,abc,64.5,x" names mti_raw.
    const Case cases[] = {
        {"1,0.52,64.5", 0.52, 64.5, nullptr},
        {"1, 0.52 ,\t64.5\t", 0.52, 64.5, nullptr},
        {"1,-5e-1,+6.45E1", -0.5, 64.5, nullptr},
        {"1,,", NaN, NaN, nullptr},
        {"1, , \t", NaN, NaN, nullptr},
        {"1", NaN, NaN, nullptr},
        {"1,0.52", 0.52, NaN, nullptr},
        {"1,,64.5", NaN, 64.5, nullptr},
        {"1,1e-400,0", 0.0, 0.0, nullptr},
        {"1,0.52,64.5,", 0.52, 64.5, nullptr},  // spreadsheets add empty fields
        {"1,0.52,64.5,,", 0.52, 64.5, nullptr},
        {"1,0.52,64.5, \t,", 0.52, 64.5, nullptr},
        {"1,0,735,90,5", 0, 0, "5 fields, but KORAX files have three (key, mti_raw, SPL)"},
        {"1,0.52,64.5,x", 0, 0, "4 fields, but KORAX files have three (key, mti_raw, SPL)"},
        {"1,0.52,64.5,,,x,", 0, 0, "7 fields, but KORAX files have three (key, mti_raw, SPL)"},
        {"1,0.52,64.5,\xC3\xA9", 0, 0, "4 fields, but KORAX files have three (key, mti_raw, SPL)"},
        {"1,abc,64.5", 0, 0, "mti_raw \"abc\" is not a number"},
        {"1,\"0.52\",64.5", 0, 0, "mti_raw \"\\\"0.52\\\"\" is not a number"},
        {"1,0.52,64.5 dB", 0, 0, "SPL \"64.5 dB\" is not a number"},
        {"1,0.52,64;5", 0, 0, "SPL \"64;5\" is not a number"},
        {"1,0.52,C:\\x", 0, 0, "SPL \"C:\\\\x\" is not a number"},
        {"1,0.52,nan", 0, 0, "SPL \"nan\" is not a number"},
        {"1,\v0.52,60", 0, 0, "mti_raw \"\\x0B0.52\" is not a number"},
        {"1,0.52,60\f", 0, 0, "SPL \"60\\x0C\" is not a number"},
        {"1,1e400,64.5", 0, 0, "mti_raw \"1e400\" is out of range"},
        {"1,0.52,-1e400", 0, 0, "SPL \"-1e400\" is out of range"},
        {"x,abc,def", 0, 0, "key \"x\" is not a number"},  // the first bad field is the one named
        {"1,abc,64.5,x", 0, 0, "mti_raw \"abc\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row [") + c.row + "]");
        // Runs only for rows that read, with band 2 for index 2. The reference to `c` stays valid
        // because the check is called before expect_row_outcome returns.
        expect_row_outcome(2, c.row, c.reason, [&](const TestPointBlock& block, std::size_t band) {
            expect_same_or_both_nan(block.mti_raw[band], c.mti_raw);
            expect_same_or_both_nan(block.SPL[band], c.SPL);
        });
    }
}

TEST(MeasurementFile, ValuesAreBitForBitThoseOfTheNumberSyntax) {
    std::vector<std::string> texts = {
        "0.1",
        "-0.0",
        "+0",
        "0.000000000000000000001",
        "0.0000000000000000000001",
        "64.50",
        " 5 ",
        "\t-12.125\t",
        "1e-5",
        "2.5E+3",
        "9007199254740993",
        "1234567890123456789",
        "00000000000000000000001.5",
    };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; ++i) {
        // The random shift of 0 to 63 bits spreads the lengths from 1 to 20 digits; unshifted
        // 64-bit values would nearly all be long.
        std::string digits = std::to_string(random() >> (random() % 64));
        // The point may fall before the first digit or after the last, so "123" can become ".123"
        // or "123.".
        const std::size_t point = random() % (digits.size() + 1);
        if (random() % 4 != 0) digits.insert(point, ".");
        // Comes after the point is inserted, so that the sign stays in front of it.
        if (random() % 3 == 0) digits.insert(0, "-");
        texts.push_back(digits);
    }
    std::string text;
    for (const std::string& value : texts) text += "1,0.5," + value + "\n";
    // Fills the last block, since an incomplete one is dropped. The 13 fixed and 3000 random texts
    // make 3013 rows; four more give 3017 = 431 * 7, and without them the last three texts would
    // not be compared.
    for (std::size_t i = texts.size(); i % BAND_COUNT != 0; ++i) text += "1,0.5,0\n";
    const auto points = parse_test_points(text, "t.csv");
    ASSERT_EQ(points.size(), (texts.size() + BAND_COUNT - 1) / BAND_COUNT);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const DecimalParse expected = decimal_forms::general_decimal(texts[i]);
        ASSERT_EQ(expected.status, DecimalStatus::ok) << texts[i];
        // Text i is row i, so text 3012 is found in block 430, band 2.
        const double read = points[i / BAND_COUNT].SPL[i % BAND_COUNT];
        // Comparing bits tells -0.0 from 0.0, which == does not, and allows no rounding
        // difference, which EXPECT_DOUBLE_EQ would.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected.value))
            << "[" << texts[i] << "] read " << read << ", expected " << expected.value;
    }
}

TEST(MeasurementFile, FailuresNameThePhysicalLine) {
    expect_failures({
        {"blank lines count as lines", "\n \n1,0.5,60\n\t\n,0.5,60\n", 5, "key is empty"},
        {"CR LF is one line end", "1,0.5,60\r\n\r\n2,0.5,x\r\n", 3, "SPL \"x\" is not a number"},
        {"CR alone ends a line", "1,0.5,60\r\r2,0.5,x\r", 3, "SPL \"x\" is not a number"},
        {"CR CR LF is two line ends", "1,0.5,60\r\r\n2,0.5,x", 3, "SPL \"x\" is not a number"},
        {"last line without line end", "1,0.5,60\n2,0.5,60\nk", 3, "key \"k\" is not a number"},
        {"a bad value in a dropped row", seven_rows_with(9, "") + "8,0.5,60\n9,?,60\n", 9,
         "mti_raw \"?\" is not a number"},
        {"a row of commas only", "1,0.5,60\n,,\n", 2, "key is empty"},
        {"a form feed is no blank", "1,0.5,60\n\f\n", 2, "key \"\\x0C\" is not a number"},
        {"BOM skipped once only",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "1,0.5,60\n",
         1, "key \"\\xEF\\xBB\\xBF1\" is not a number"},
        {"BOM after a blank line is no BOM",
         "\n\xEF\xBB\xBF"
         "1,0.5,60\n",
         2, "key \"\\xEF\\xBB\\xBF1\" is not a number"},
        {"invalid UTF-8 after a row error wins", "1,0.5,60\n2,x,60\n3,0.5,60\n4,0.5,\xFF\n", 4,
         "not valid UTF-8 text"},
    });
}

TEST(MeasurementFile, HintsWhenTheFirstRowLooksLikeAnotherFormat) {
    const std::string HEADER = " (a header line? measurement files start with the first row of values)";
    const std::string SEMICOLONS = " (semicolons: KORAX files are comma-separated with a decimal point)";
    const std::string TABS = " (tabs: KORAX files are comma-separated)";
    const std::string DECIMAL_COMMAS =
        " (commas inside numbers look like decimal commas: KORAX reads a decimal point)";
    const std::string QUOTES = " (quoted fields: KORAX files hold plain numbers without quotes)";
    const std::string LATIN1 = " (Latin-1 or Windows-1252? save the file as UTF-8)";
    const std::string NUL = "NUL byte: not a text file (UTF-16 without a byte-order mark, or a binary file?)";
    // Used alone for a later row and with DECIMAL_COMMAS for the first one, which shows that the
    // hint depends on the row.
    const std::string FIVE_FIELDS = "5 fields, but KORAX files have three (key, mti_raw, SPL)";
    expect_failures({
        {"header", "Band,MTI,SPL\n1,0.5,60\n", 1, "key \"Band\" is not a number" + HEADER},
        {"header after blank lines", "\n \nkey,mti_raw,SPL\n", 3, "key \"key\" is not a number" + HEADER},
        {"quoted header", "\"Key\",\"MTI\"\n", 1, "key \"\\\"Key\\\"\" is not a number" + HEADER},
        {"header in a later field", "1,MTI,SPL\n", 1, "mti_raw \"MTI\" is not a number" + HEADER},
        {"semicolons", "1;0.5;60\n", 1, "key \"1;0.5;60\" is not a number" + SEMICOLONS},
        {"semicolons, decimal commas", "1;0,5;60\n", 1, "key \"1;0\" is not a number" + SEMICOLONS},
        {"tabs", "1\t0.5\t60\n", 1, "key \"1\\x090.5\\x0960\" is not a number" + TABS},
        {"UTF-16 BE", "\xFE\xFF\x00\x31\x00,", 1, "not valid UTF-8 text (UTF-16: save the file as UTF-8)"},
        {"a later row gets no hint", "1,0.5,60\nBand,MTI,SPL\n", 2, "key \"Band\" is not a number"},
        {"a plain bad first row gets none", "1,0.5,6x0\n", 1, "SPL \"6x0\" is not a number"},
        {"a UTF-16 mark after a UTF-8 one is no UTF-16", "\xEF\xBB\xBF\xFF\xFE", 1,
         "not valid UTF-8 text" + LATIN1},
        {"decimal commas", "1,0,735,90,5\n", 1, FIVE_FIELDS + DECIMAL_COMMAS},
        {"decimal commas in a later row get none", "1,0.5,60\n2,0,735,90,5\n", 2, FIVE_FIELDS},
        {"quoted fields", "\"1\",\"0.735\",\"90.5\"\n", 1, "key \"\\\"1\\\"\" is not a number" + QUOTES},
        {"a quoted value", "1,\"0.735\",90.5\n", 1, "mti_raw \"\\\"0.735\\\"\" is not a number" + QUOTES},
        {"Windows-1252 after blank lines", "\r\n\r\n1,0.5,60 \x80\r\n", 3, "not valid UTF-8 text" + LATIN1},
        {"Latin-1 in a later row gets none", "1,0.5,60\n2,0.5,60 \xB0\n", 2, "not valid UTF-8 text"},
        {"gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8), 1,
         "not valid UTF-8 text (gzip-compressed: unpack it first, or read it with `korax-cli <(zcat "
         "t.csv)`)"},
        {"UTF-16 LE without a mark", std::string("1\0,\0", 4), 1, NUL},
        {"a NUL byte in a later row", std::string("1,0.5,60\n\n2,0.5,\0", 17), 3, NUL},
        {"a NUL byte after an ill-formed one", std::string("1,0.5,60\n2,\xFF\0", 13), 2,
         "not valid UTF-8 text"},
    });
}

TEST(MeasurementFile, Utf8Validation) {
    struct Case {
        const char* name;
        std::string bytes;  // placed in a fourth field of row 2, which fails the row when valid
        bool valid;
    };
    // The cases sit on both sides of each limit. E0 9F BF would decode to U+07FF, which fits in
    // two bytes, so it is overlong; F4 90 80 80 would be U+110000, one past the highest code
    // point; ED 9F BF is U+D7FF, the last before the surrogates.
    const Case cases[] = {
        {"2-byte", "\xC3\xA9", true},
        {"3-byte", "\xE2\x82\xAC", true},
        {"4-byte", "\xF0\x9F\x98\x80", true},
        {"last before surrogates U+D7FF", "\xED\x9F\xBF", true},
        {"first after surrogates U+E000", "\xEE\x80\x80", true},
        {"highest U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"BOM inside the text", "\xEF\xBB\xBF", true},
        {"lone continuation byte", "\x80", false},
        {"overlong 2-byte C0", "\xC0\xAF", false},
        {"overlong 2-byte C1", "\xC1\xBF", false},
        {"overlong 3-byte", "\xE0\x9F\xBF", false},
        {"overlong 4-byte", "\xF0\x8F\xBF\xBF", false},
        {"surrogate U+D800", "\xED\xA0\x80", false},
        {"surrogate U+DFFF", "\xED\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"FF byte", "\xFF", false},
        {"truncated before a comma", "\xE2\x82,", false},
        {"truncated before the line end", "\xF0\x9F\x98", false},
        {"UTF-16 BOM", "\xFF\xFE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failure_of(seven_rows_with(1, "2,0.5,60," + c.bytes));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->line, 2u);
        EXPECT_EQ(failure->reason, c.valid ? "4 fields, but KORAX files have three (key, mti_raw, SPL)"
                                           : "not valid UTF-8 text");
    }
    // Cut off by the end of the text, after more than eight ASCII bytes.
    const auto at_end = failure_of("1,0.5,60\r\n\r\n2,0.5,60,\xE2\x82");
    ASSERT_TRUE(at_end);
    EXPECT_EQ(at_end->line, 3u);
    EXPECT_EQ(at_end->reason, "not valid UTF-8 text");
}

TEST(MeasurementFile, MessageText) {
    EXPECT_STREQ(MeasurementFileError("room1.csv", 15, "key \"Band\" is not a number").what(),
                 "room1.csv:15: key \"Band\" is not a number");
    EXPECT_STREQ(MeasurementFileError("room1.csv", 0, "is a directory").what(), "room1.csv: is a directory");

    struct Case {
        const char* name;
        std::string field;
        const char* reason;
    };
    // The 40 characters are counted after escaping and include the dots: a long field keeps 37
    // characters and "...". In the last case 35 letters and a four-character \x01 make 39, too
    // many to leave room for the dots, so the whole escape is dropped and 35 letters remain.
    const Case cases[] = {
        {"quoted trimmed", "  \tBand \t", "key \"Band\" is not a number"},
        {"long field cut to 40 characters", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
         "key \"abcdefghijklmnopqrstuvwxyzabcdefghijk...\" is not a number"},
        {"exactly 40 characters kept", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn",
         "key \"abcdefghijklmnopqrstuvwxyzabcdefghijklmn\" is not a number"},
        {"control and non-ASCII bytes escaped", "a\tb\x01\x7F\xC3\xA9",
         "key \"a\\x09b\\x01\\x7F\\xC3\\xA9\" is not a number"},
        {"quotes and backslashes escaped", "a\"b\\c", "key \"a\\\"b\\\\c\" is not a number"},
        {"escapes are never split by the cut", "abcdefghijklmnopqrstuvwxyzabcdefghi\x01\x02",
         "key \"abcdefghijklmnopqrstuvwxyzabcdefghi...\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On row 2, so that no first-row hint is added.
        const auto failure = failure_of("1,0.5,60\n" + c.field + ",0.5,60\n");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, c.reason);
    }
}

TEST(MeasurementFile, FilesThatCannotBeRead) {
    const std::string missing = DATA_DIR + "no_such_file.csv";
    try {
        read_test_points(missing);
        ADD_FAILURE() << "missing file read";
    } catch (const MeasurementFileError& error) {
        EXPECT_EQ(error.line(), 0u);
        EXPECT_EQ(std::string(error.what()), missing + ": cannot be opened (No such file or directory)");
    }

    const std::string directory = DATA_DIR;  // the trailing slash stays in the message
    try {
        read_test_points(directory);
        ADD_FAILURE() << "directory read";
    } catch (const MeasurementFileError& error) {
        EXPECT_EQ(error.path(), directory);
        EXPECT_EQ(std::string(error.what()), directory + ": is a directory");
    }
}

TEST(MeasurementFile, FileWithoutReadPermission) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file without read permission";
#else
    // The process id keeps test runs that go on at the same time from sharing the file.
    const std::filesystem::path locked =
        std::filesystem::temp_directory_path() / ("korax_locked_" + std::to_string(::getpid()) + ".csv");
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before its permissions go.
    std::ofstream(locked) << "1,0.5,60\n";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // A privileged user such as root can open the file in spite of its permissions, and then the
    // failure under test cannot occur.
    std::ifstream probe(locked);
    if (probe) {
        probe.close();
        // Must come before GTEST_SKIP, which returns from the test and would leave the file
        // behind.
        std::filesystem::remove(locked);
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    try {
        read_test_points(locked.string());
        ADD_FAILURE() << "unreadable file read";
    } catch (const MeasurementFileError& error) {
        EXPECT_EQ(error.reason(), "cannot be opened (Permission denied)");
    }
    // Deleting works without permissions on the file, since POSIX asks for write access to the
    // directory instead. ADD_FAILURE above does not return, so an unexpected read also gets here.
    std::filesystem::remove(locked);
#endif
}

}  // namespace
}  // namespace korax
