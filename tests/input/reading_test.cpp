// SPDX-License-Identifier: GPL-3.0-or-later
// How a file is read: what it notes besides its test points, the chunked parallel
// reader against the reader in one pass, and pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/measurement_file.h"
#include "test_files.h"
#include "test_threads.h"
#include "threads/thread_policy.h"

namespace korax {
namespace {

std::string rows(int from, int count, const char* line_end = "\n") {
    std::string text;
    for (int i = from; i < from + count; ++i) {
        text += std::to_string(i) + ",0." + std::to_string(10 + i % 90) + "," + std::to_string(40 + i % 50) +
                "." + std::to_string(i % 10) + line_end;
    }
    return text;
}

TEST(ReadNotes, LeftOverRowsAndEmptyFields) {
    struct Case {
        const char* name;
        std::string text;
        FileReadNotes notes;  // first_empty_field as text below
    };
    const std::vector<Case> cases = {
        {"nothing to note", rows(1, 14), {.rows = 14}},
        {"empty file", "", {}},
        {"three rows left over after a blank line",
         rows(1, 7) + "\n" + rows(8, 3),
         {.rows = 10, .left_over_rows = 3, .left_over_first_line = 9, .left_over_last_line = 11}},
        {"fewer than seven rows",
         "\n" + rows(1, 6),
         {.rows = 6, .left_over_rows = 6, .left_over_first_line = 2, .left_over_last_line = 7}},
        {"empty and missing value fields",
         rows(1, 2) + "3,0.5,\n" + rows(4, 1) + "5\n" + rows(6, 2),
         {.rows = 7,
          .empty_fields = 3,
          .first_empty_line = 3,
          .first_empty_field = "SPL",
          .empty_field_list = {{2, 3, "SPL"}, {4, 5, "mti_raw"}, {4, 5, "SPL"}}}},
        {"mti_raw first in its row",
         rows(1, 5) + "6,,\n" + rows(7, 1),
         {.rows = 7,
          .empty_fields = 2,
          .first_empty_line = 6,
          .first_empty_field = "mti_raw",
          .empty_field_list = {{5, 6, "mti_raw"}, {5, 6, "SPL"}}}},
        {"each empty field at its own line, blank lines between rows",
         "1,0.5,60\n\n2,,60\n" + rows(3, 3) + "\n\n6,0.5,\n" + rows(7, 1),
         {.rows = 7,
          .empty_fields = 2,
          .first_empty_line = 3,
          .first_empty_field = "mti_raw",
          .empty_field_list = {{1, 3, "mti_raw"}, {5, 9, "SPL"}}}},
        {"empty fields in left-over rows are not counted",
         rows(1, 7) + "8,,60\n9,0.5,\n",
         {.rows = 9, .left_over_rows = 2, .left_over_first_line = 8, .left_over_last_line = 9}},
        {"some counted, some left over",
         "1,0.5,\n" + rows(2, 6) + "8,,60\n",
         {.rows = 8,
          .left_over_rows = 1,
          .left_over_first_line = 8,
          .left_over_last_line = 8,
          .empty_fields = 1,
          .first_empty_line = 1,
          .first_empty_field = "SPL",
          .empty_field_list = {{0, 1, "SPL"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileReadNotes n = parse_file_test_points(c.text, "t.csv", {.list_empty_fields = true}).notes;
        EXPECT_EQ(n.rows, c.notes.rows);
        EXPECT_EQ(n.left_over_rows, c.notes.left_over_rows);
        EXPECT_EQ(n.left_over_first_line, c.notes.left_over_first_line);
        EXPECT_EQ(n.left_over_last_line, c.notes.left_over_last_line);
        EXPECT_EQ(n.empty_fields, c.notes.empty_fields);
        EXPECT_EQ(n.first_empty_line, c.notes.first_empty_line);
        EXPECT_EQ(n.first_empty_field, c.notes.first_empty_field);
        EXPECT_EQ(n.empty_field_list, c.notes.empty_field_list);
        // Not asked for: counted and the first one named, but not listed.
        const FileReadNotes unlisted = parse_file_test_points(c.text, "t.csv").notes;
        EXPECT_EQ(unlisted.empty_fields, c.notes.empty_fields);
        EXPECT_TRUE(unlisted.empty_field_list.empty());
    }
}

// The outcome of a read in a form that two readers can be compared by.
struct Outcome {
    std::vector<std::uint64_t> bits;  // every value of every block, bit for bit
    std::vector<std::uint64_t> first_lines;
    std::vector<std::uint64_t> notes;
    std::string error;  // "line: reason"
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcome_of(const std::function<FileTestPoints()>& read) {
    Outcome o;
    try {
        const FileTestPoints points = read();
        for (const TestPointBlock& b : points.blocks) {
            for (std::size_t k = 0; k < BAND_COUNT; ++k) {
                o.bits.push_back(std::bit_cast<std::uint64_t>(b.mti_raw[k]));
                o.bits.push_back(std::bit_cast<std::uint64_t>(b.SPL[k]));
            }
        }
        o.first_lines = points.first_lines;
        const FileReadNotes& n = points.notes;
        o.notes = {n.rows,         n.left_over_rows,   n.left_over_first_line,    n.left_over_last_line,
                   n.empty_fields, n.first_empty_line, n.first_empty_field.size()};
        for (const EmptyField& e : n.empty_field_list)
            o.notes.insert(o.notes.end(), {e.row, e.line, e.field.size()});
    } catch (const MeasurementFileError& e) {
        o.error = std::to_string(e.line()) + ": " + e.reason();
    }
    return o;
}

// File shapes, each big enough for several pieces and chunks at the small sizes below.
std::vector<std::pair<std::string, std::string>> file_shapes() {
    std::mt19937 random(99);
    std::string blank_lines, empty_fields, mixed_ends, long_line;
    for (int i = 1; i <= 700; ++i) {
        if (random() % 5 == 0) blank_lines += random() % 2 ? "\n" : " \t\n";
        blank_lines += rows(i, 1);
        empty_fields +=
            std::to_string(i) + (random() % 4 == 0 ? ",," : ",0.5,") + (random() % 3 ? "60" : "") + "\n";
        mixed_ends += rows(i, 1, random() % 2 ? "\r\n" : "\n");
    }
    long_line = rows(1, 20) + std::string(3000, ' ') + rows(21, 30);
    const std::string plain = rows(1, 703);
    const auto with_row = [&](int at, const std::string& row) {
        return rows(1, at - 1) + row + "\n" + rows(at + 1, 703 - at);
    };
    return {
        {"LF, three rows left over", plain},
        {"CR LF", rows(1, 700, "\r\n")},
        {"lone CR", rows(1, 700, "\r")},
        {"mixed line ends, BOM", "\xEF\xBB\xBF" + mixed_ends},
        {"blank lines everywhere", "\n\n" + blank_lines + "\n \n"},
        {"empty fields", empty_fields},
        {"no final line end", rows(1, 699) + "700,0.5,60"},
        {"a line longer than a piece", long_line},
        {"empty", ""},
        {"blank lines only", std::string(500, '\n')},
        {"bad key late", with_row(650, "x,0.5,60")},
        {"bad value early", with_row(3, "3,0.5,6o")},
        {"two bad rows: the first wins", with_row(100, "100,?,60").substr(0, 5000) + "7,x,\n" + rows(1, 300)},
        {"bad UTF-8 after a bad row wins", with_row(40, "40,?,60") + "1,0.5,\xC3\n"},
        {"too many fields", with_row(500, "500,0,5,60,1")},
        {"header line", "Band,MTI,SPL\n" + plain},
        {"left-over rows with empty fields", rows(1, 693) + "1,,\n2,0.5,\n"},
        {"a NUL byte late", with_row(600, std::string("600,0.5,6\0", 10))},
        {"a NUL byte after an ill-formed one", with_row(300, "300,0.5,\xFF") + std::string("\0", 1) + plain},
    };
}

// Every empty field listed, as the window asks for them: the list must come out
// the same however the text is cut.
const ReadOptions LISTING{.list_empty_fields = true};

// Pieces and chunks small enough to cut the file shapes into many.
ReadOptions small_pieces(std::size_t piece_bytes) {
    ReadOptions options = LISTING;
    options.piece_bytes = piece_bytes;
    options.chunk_bytes = 64;
    return options;
}

TEST(ChunkedReading, GivesWhatTheOnePassReaderGivesForEveryShapeAndThreadCount) {
    const ReadOptions small = small_pieces(700);
    for (const auto& [name, text] : file_shapes()) {
        SCOPED_TRACE(name);
        Outcome one_pass;
        test::in_arena(1, [&] {
            one_pass = outcome_of([&] { return parse_file_test_points(text, "t.csv", LISTING); });
        });
        ASSERT_TRUE(!one_pass.error.empty() || !one_pass.notes.empty());
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            test::in_arena(threads, [&] {
                EXPECT_EQ(outcome_of([&] { return parse_file_test_points(text, "t.csv", small); }), one_pass);
            });
        }
    }
}

// Collects what a reader hands on, for comparison with what it returns otherwise;
// on several threads of its own, as the batch analysis does.
class CollectingSink final : public TestPointSink {
public:
    void expect(std::size_t test_points) override { expected.push_back(test_points); }
    void take(std::span<const TestPointBlock> blocks) override {
        const std::size_t at = taken.size();
        taken.resize(at + blocks.size());
        const auto copy = [&](std::size_t i) { taken[at + i] = blocks[i]; };
        threads::for_each_index(blocks.size(), copy);
        ++calls;
    }
    std::vector<TestPointBlock> taken;
    std::vector<std::size_t> expected;
    std::size_t calls = 0;
};

// A read with `options` whose test points go to a sink: its outcome with the
// sink's test points in place of the returned ones (which `returned` counts).
struct SinkRead {
    Outcome outcome;
    std::size_t calls = 0;
    std::size_t returned = 0;
};

SinkRead read_into_sink(ReadOptions options, const std::function<FileTestPoints(const ReadOptions&)>& read) {
    CollectingSink sink;
    options.sink = &sink;
    SinkRead result;
    result.outcome = outcome_of([&] {
        FileTestPoints points = read(options);
        result.returned = points.blocks.size();
        points.blocks = sink.taken;
        return points;
    });
    result.calls = sink.calls;
    return result;
}

TEST(ChunkedReading, TestPointsHandedOnAsReadAreThoseReturnedOtherwise) {
    for (const auto& [name, text] : file_shapes()) {
        SCOPED_TRACE(name);
        const Outcome kept = outcome_of([&] { return parse_file_test_points(text, "t.csv", LISTING); });
        for (int threads : {1, 3}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            test::in_arena(threads, [&] {
                const SinkRead read = read_into_sink(small_pieces(700), [&](const ReadOptions& options) {
                    return parse_file_test_points(text, "t.csv", options);
                });
                EXPECT_EQ(read.returned, 0u);
                EXPECT_EQ(read.outcome, kept);
                if (text.size() > 2000 && kept.error.empty()) {
                    EXPECT_GT(read.calls, 1u);
                }
            });
        }
    }
}

// A reader on one thread hands its test points on in an arena of one, so that
// what the sink starts in the background (the batch's report) stays on it too.
TEST(ChunkedReading, OneThreadHandsOnInAnArenaOfOne) {
    struct ArenaSink final : TestPointSink {
        void expect(std::size_t) override {}
        void take(std::span<const TestPointBlock>) override { arenas.push_back(threads::available()); }
        std::vector<std::size_t> arenas;
    } sink;
    const std::string text = rows(1, 7 * 300);
    test::in_arena(4, [&] {
        (void)parse_file_test_points(text, "t.csv", {.threads = 1, .piece_bytes = 4096, .sink = &sink});
    });
    ASSERT_GT(sink.arenas.size(), 1u);
    for (std::size_t threads : sink.arenas) EXPECT_EQ(threads, 1u);
}

// The room for a file's test points is guessed from the rows of its first piece,
// not its lines: a million blank lines before one test point once made a reader
// on one thread expect 145,000 test points, and a file of 2^31 blank lines was
// refused as too large to hold in memory. Every way of reading guesses alike.
TEST(ChunkedReading, BlankLinesAreNoTestPointsInTheGuessOfTheFilesSize) {
    constexpr int BLANK_LINES = 1000000;
    const std::string text = std::string(BLANK_LINES, '\n') + rows(1, 7);
    struct Case {
        const char* name;
        int threads;
        std::size_t piece_bytes;
        std::size_t chunk_bytes = ReadOptions{}.chunk_bytes;
    };
    const std::vector<Case> cases = {
        {"one piece on one thread", 1, ReadOptions{}.piece_bytes},
        {"pieces of blank lines first, on one thread", 1, 4096},
        {"chunks on three threads", 3, ReadOptions{}.piece_bytes, 64 << 10},
        {"pieces of blank lines first, in chunks on three threads", 3, 256 << 10, 64 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::in_arena(c.threads, [&] {
            CollectingSink sink;
            const FileTestPoints points = parse_file_test_points(
                text, "blank.csv",
                {.threads = 0, .piece_bytes = c.piece_bytes, .chunk_bytes = c.chunk_bytes, .sink = &sink});
            // 7 rows in the whole text: ceil(7 * 1.02 / 7) + 16 spare = 18 test points.
            ASSERT_EQ(sink.expected.size(), 1u);
            EXPECT_EQ(sink.expected[0], 18u);
            ASSERT_EQ(sink.taken.size(), 1u);
            EXPECT_EQ(points.first_lines, std::vector<std::uint64_t>{BLANK_LINES + 1});
        });
    }
}

TEST(ChunkedReading, AFileReadInPiecesGivesWhatItsTextGives) {
    const test::ScratchDir dir("korax_reading");
    const ReadOptions small = small_pieces(300);
    int index = 0;
    for (const auto& [name, text] : file_shapes()) {
        SCOPED_TRACE(name);
        const std::string path = (dir / ("f" + std::to_string(index++) + ".csv")).string();
        test::write_file(path, text);
        const Outcome from_text = outcome_of([&] { return parse_file_test_points(text, path, LISTING); });
        for (int threads : {1, 3}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            test::in_arena(threads, [&] {
                EXPECT_EQ(outcome_of([&] { return read_file_test_points(path, small); }), from_text);
                // Handed on while the next piece is read and parsed.
                const SinkRead read = read_into_sink(
                    small, [&](const ReadOptions& options) { return read_file_test_points(path, options); });
                EXPECT_EQ(read.outcome, from_text);
            });
        }
    }
}

class NamedPipe : public ::testing::Test {
protected:
    NamedPipe() : dir("korax_pipe"), path((dir / "pipe.csv").string()) {}
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "POSIX only: a FIFO";
#else
        if (::mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
#endif
    }
    test::ScratchDir dir;
    std::string path;
};

TEST_F(NamedPipe, WithoutAWriterACancelEndsTheWait) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancel = true;
    });
    ReadOptions options;
    options.cancel = &cancel;
    EXPECT_THROW(read_file_test_points(path, options), ReadCancelled);
    canceller.join();
}

// A cancel does not interrupt reading a file: the run reads every file to its
// end and only then stops, before the first test point.
TEST(ReadCancel, ARegularFileIsReadToItsEndDespiteACancel) {
    test::ScratchDir dir("korax_cancel");
    const std::string path = (dir / "big.csv").string();
    test::write_file(path, rows(1, 7 * 3000));
    const std::atomic<bool> cancel{true};
    ReadOptions options;
    options.cancel = &cancel;
    options.piece_bytes = 4096;  // many pieces, each a chance to give up
    options.chunk_bytes = 1024;
    EXPECT_EQ(read_file_test_points(path, options).blocks.size(), 3000u);
}

TEST_F(NamedPipe, AWriterThatComesLateIsReadToItsEnd) {
    const std::string text = rows(1, 14);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        for (std::size_t at = 0; at < text.size(); at += 10) {  // in small writes with pauses
            ASSERT_GT(::write(fd, text.data() + at, std::min<std::size_t>(10, text.size() - at)), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    });
    std::atomic<bool> cancel{false};
    ReadOptions options;
    options.cancel = &cancel;
    const FileTestPoints points = read_file_test_points(path, options);
    writer.join();
    EXPECT_EQ(points.blocks.size(), 2u);
    EXPECT_EQ(points.first_lines, (std::vector<std::uint64_t>{1, 8}));
}

// A pipe is read once, in pieces as its writer sends them: its digest is of
// every byte that came (300 times room_a.csv, sha256sum's value), on one thread
// and on several.
TEST_F(NamedPipe, ItsDigestIsOfEveryByteThatCame) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += test::read_file(std::string(KORAX_TEST_DATA_DIR) + "/export/room_a.csv");
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::thread writer([&] {
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            for (std::size_t at = 0; at < text.size(); at += 5000)
                ASSERT_GT(::write(fd, text.data() + at, std::min<std::size_t>(5000, text.size() - at)), 0);
            ::close(fd);
        });
        const FileTestPoints points = read_file_test_points(
            path, {.threads = threads, .piece_bytes = 4096, .chunk_bytes = 512, .digest = true});
        writer.join();
        EXPECT_EQ(points.blocks.size(), 3000u);
        EXPECT_EQ(points.digest.size, 210600u);
        EXPECT_EQ(points.digest.sha256, "be935c9e566c6a161bff6ca1084d433f4a4e6fc058e0b01652b3a91b01e723dd");
    }
}

TEST_F(NamedPipe, AWriterThatClosesAtOnceLeavesAnEmptyFile) {
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ::close(fd);
    });
    // Without a cancel flag the reader waits for the writer as long as it takes.
    const FileTestPoints points = read_file_test_points(path);
    writer.join();
    EXPECT_TRUE(points.blocks.empty());
}

}  // namespace
}  // namespace korax
