// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/measurement_file.h"
#include "input/selection.h"
#include "test_files.h"

namespace korax {
namespace {

// The build has to define KORAX_TEST_DATA_DIR as a string. The trailing slash lets the tests
// append bare file names.
const std::string DATA_DIR = std::string(KORAX_TEST_DATA_DIR) + "/input/";

struct ExpectedOrigin {
    std::size_t file_index, index_in_file;
    std::uint64_t first_line;
};

void expect_origins(const TestPointOrigins& origins, const std::vector<ExpectedOrigin>& expected) {
    // A differing count ends this helper before at(i) could go past the end. The calling test
    // still goes on, since an ASSERT returns only from the function it stands in.
    ASSERT_EQ(origins.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("test point " + std::to_string(i + 1));
        const TestPointOrigin o = origins.at(i);
        EXPECT_EQ(o.file_index, expected[i].file_index);
        EXPECT_EQ(o.index_in_file, expected[i].index_in_file);
        EXPECT_EQ(o.first_line, expected[i].first_line);
    }
}

// file_a: 16 lines, line 8 empty; file_b: 9 lines; rows_6 holds no test point.
TEST(Selection, EveryTestPointKeepsFileIndexPositionAndFirstLine) {
    // rows_6.csv is listed twice, in the middle and at the end: a file without test points still
    // takes up an index, so file_b.csv is file 2 and not 1, and a repeated path counts as a file
    // of its own.
    const Selection s = read_selection(
        {DATA_DIR + "file_a.csv", DATA_DIR + "rows_6.csv", DATA_DIR + "file_b.csv", DATA_DIR + "rows_6.csv"});
    ASSERT_EQ(s.blocks.size(), 3u);
    EXPECT_EQ(s.blocks[1].SPL[0], 58.0);  // row 8, after the empty line 8
    expect_origins(s.origins, {{0, 1, 1}, {0, 2, 9}, {2, 1, 1}});
    EXPECT_EQ(s.origins.file_count(), 4u);
    const std::vector<std::size_t> per_file = {s.origins.file_test_points(0), s.origins.file_test_points(1),
                                               s.origins.file_test_points(2), s.origins.file_test_points(3)};
    EXPECT_EQ(per_file, (std::vector<std::size_t>{2, 0, 1, 0}));
    // A file begins after the test points of all files before it: 2 from file_a and 0 from rows_6
    // give 2.
    EXPECT_EQ(s.origins.file_begin(2), 2u);
}

TEST(Selection, FirstLinesCountBlankLinesAndEveryLineEnd) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint64_t> first_lines;
    };
    std::string seven;
    // Each row is exactly 9 bytes with its line end, as the keys have one digit. The last case
    // below relies on this when substr(9) drops the first row.
    for (int i = 1; i <= 7; ++i) seven += std::to_string(i) + ",0.5,60\n";
    const std::vector<Case> cases = {
        {"blank lines before and between", "\n \t\n" + seven + "\n\n" + seven, {3, 12}},
        {"CR LF",
         "1,0.5,60\r\n\r\n2,0.5,60\r\n3,0.5,60\r\n4,0.5,60\r\n5,0.5,60\r\n6,0.5,60\r\n7,0.5,60\r\n8,0.5,"
         "60\r\n",
         {1}},
        {"lone CR", "\r1,0.5,60\r2,0.5,60\r3,0.5,60\r4,0.5,60\r5,0.5,60\r6,0.5,60\r7,0.5,60", {2}},
        {"left-over rows give no origin", seven + "1,0.5,60\n", {1}},
        {"blank line inside a group", "1,0.5,60\n\n" + seven.substr(9), {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_file_test_points(c.text, "t.csv").first_lines, c.first_lines);
    }
}

TEST(Selection, TheFirstFileThatFailsInListOrderIsNamed) {
    // The file expected in the error is at index 1, with a good file before it and further
    // candidates for failure after it.
    const std::vector<std::string> files = {DATA_DIR + "rows_7.csv", DATA_DIR + "bad_spl.csv",
                                            DATA_DIR + "header_line.csv", DATA_DIR + "no_such_file.csv"};
    // On four threads a later file may fail sooner than bad_spl.csv, yet the error must still name
    // the earlier one in the list.
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        try {
            read_selection(files, {.threads = threads});
            ADD_FAILURE() << "read without failure";
        } catch (const MeasurementFileError& error) {
            EXPECT_EQ(error.path(), files[1]);
            EXPECT_EQ(error.line(), 5u);
        }
    }
}

// Each file's size and SHA-256 are those of its bytes as read (a byte-order
// mark included), the digest of all that of `cat` of them; on one thread and on
// several, in one piece and in many (values from sha256sum). Without asking, none.
TEST(Selection, DigestsAreOfTheBytesAsTheyWereRead) {
    const std::string exports = std::string(KORAX_TEST_DATA_DIR) + "/export/";
    test::ScratchDir dir("korax_digest");
    std::string many;  // 300 times room_a.csv: 210600 bytes, many pieces below
    for (int i = 0; i < 300; ++i) many += test::read_file(exports + "room_a.csv");
    test::write_file(dir / "many.csv", many);
    // With a single file the digest of all equals the file's own. With no files it is the SHA-256
    // of zero bytes, the same value as for empty.csv.
    const struct {
        std::vector<std::string> files;
        std::vector<std::pair<std::uint64_t, std::string>> each;
        std::string all;
    } cases[] = {
        {{DATA_DIR + "bom_crlf.csv", exports + "room_a.csv", exports + "room_b.csv", DATA_DIR + "empty.csv"},
         {{162, "b1cb1fb652b6a3c363f3de06a899eaf3a2b4ad933bfa8340950999070d9aa07d"},
          {702, "27c8260b9874cff043bb57ecf414dffb17b164594be4a07b6489db6841fcc273"},
          {138, "dbdcbc70658744577b61bbe2ea3ab1bfa4f3e8c622d9ed210e141d0e69a62217"},
          {0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
         "160b2fb7048a2428465a7d4b8512806c9d2bfe189fcd6dc5682807214a96375e"},
        {{(dir / "many.csv").string()},
         {{210600, "be935c9e566c6a161bff6ca1084d433f4a4e6fc058e0b01652b3a91b01e723dd"}},
         "be935c9e566c6a161bff6ca1084d433f4a4e6fc058e0b01652b3a91b01e723dd"},
        {{}, {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const auto& c : cases) {
        for (const unsigned threads : {1u, 4u}) {
            // Pieces of 4096 bytes cut the 210600 bytes of many.csv into more than fifty; 8 MiB
            // holds each of these files whole.
            for (const std::size_t piece : {std::size_t{4096}, std::size_t{8} << 20}) {
                SCOPED_TRACE(std::to_string(c.files.size()) + " files, " + std::to_string(threads) +
                             " threads, pieces of " + std::to_string(piece));
                const Selection s = read_selection(
                    c.files, {.threads = threads, .piece_bytes = piece, .chunk_bytes = 512, .digest = true});
                // The loop below indexes both lists by f, so a differing count has to stop the
                // test here.
                ASSERT_EQ(s.digest.files.size(), c.files.size());
                for (std::size_t f = 0; f < c.files.size(); ++f) {
                    EXPECT_EQ(s.digest.files[f].path, c.files[f]);
                    EXPECT_EQ(s.digest.files[f].size, c.each[f].first);
                    EXPECT_EQ(s.digest.files[f].sha256, c.each[f].second);
                }
                // This hash runs over the bytes of the files in list order, not over their
                // separate digests, so reordering the paths would change it.
                EXPECT_EQ(s.digest.all_sha256, c.all);
            }
        }
    }
    const Selection plain = read_selection({exports + "room_a.csv"});
    EXPECT_TRUE(plain.digest.files.empty());
    EXPECT_TRUE(plain.digest.all_sha256.empty());
    // Text parsed from memory must give the same size and digest as the same bytes read from
    // many.csv above.
    const FileTestPoints parsed = parse_file_test_points(many, "many.csv", {.digest = true});
    EXPECT_EQ(parsed.digest.size, 210600u);
    EXPECT_EQ(parsed.digest.sha256, "be935c9e566c6a161bff6ca1084d433f4a4e6fc058e0b01652b3a91b01e723dd");
}

}  // namespace
}  // namespace korax
