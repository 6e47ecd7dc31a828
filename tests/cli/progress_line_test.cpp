// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/progress_line.h"

namespace korax {
namespace {

using std::chrono::milliseconds;

// Pins down the wording of the progress line and the moments at which it is written. progress_text
// turns a step and the elapsed time into words, progress_show picks the form, and ProgressLine
// hands out callbacks that write at a limited rate. Recorder gives ProgressLine its clock and its
// output, so time moves only when a test advances it and each write can be compared byte for byte.
TEST(ProgressLine, Texts) {
    struct Case {
        ProgressWork work;
        ProgressStep step;
        long long elapsed_ms;
        std::string text;
    };
    // The rest is elapsed time * (total - done) / done, cut to whole seconds: 3.5 s for a quarter
    // of the rows leaves 10.5 s, shown as 0:10, and 7 s for 1 of 600 offsets leaves 4193 s, shown
    // as 1:09:53. With nothing done there is no rate to go by, so no rest is shown.
    const Case cases[] = {
        {ProgressWork::reading,
         {.done = 250000, .total = 1000000, .best_percent = {}},
         3500,
         "korax-cli: reading 250000/~1000000 test points, 0:03 elapsed, ~0:10 left"},
        // Through a pipe nothing is known of the total.
        {ProgressWork::reading,
         {.done = 1, .total = 0, .best_percent = {}},
         1200,
         "korax-cli: reading 1 test point, 0:01 elapsed"},
        {ProgressWork::reading,
         {.done = 70000, .total = 0, .best_percent = {}},
         61000,
         "korax-cli: reading 70000 test points, 1:01 elapsed"},
        // An estimate that fell short: no rest.
        {ProgressWork::reading,
         {.done = 10, .total = 10, .best_percent = {}},
         2000,
         "korax-cli: reading 10/~10 test points, 0:02 elapsed"},
        {ProgressWork::sweep,
         {.done = 3, .total = 9, .best_percent = {}},
         12000,
         "korax-cli: sweep 3/9 offsets, 0:12 elapsed, ~0:24 left"},
        {ProgressWork::sweep,
         {.done = 0, .total = 9, .best_percent = {}},
         900,
         "korax-cli: sweep 0/9 offsets, 0:00 elapsed"},
        // The scan ends at the first offset that meets the target: the rest is a bound.
        {ProgressWork::target,
         {.done = 42, .total = 600, .best_percent = 63.25},
         10000,
         "korax-cli: target 42/600 offsets, best 63.2 %, 0:10 elapsed, at most 2:12 left"},
        {ProgressWork::target,
         {.done = 1, .total = 600, .best_percent = 0.0},
         7000,
         "korax-cli: target 1/600 offsets, best 0.0 %, 0:07 elapsed, at most 1:09:53 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(progress_text(c.work, c.step, milliseconds(c.elapsed_ms)), c.text);
    }
}

// The third argument alone is enough for the terminal form. The first matters only without it,
// where it turns none into plain lines; with the second set, even the first gives none.
TEST(ProgressLine, WhereItIsShown) {
    EXPECT_EQ(progress_show(false, false, true), ProgressShow::terminal);
    EXPECT_EQ(progress_show(true, false, true), ProgressShow::terminal);
    EXPECT_EQ(progress_show(false, false, false), ProgressShow::none);
    EXPECT_EQ(progress_show(true, false, false), ProgressShow::lines);
    EXPECT_EQ(progress_show(true, true, true), ProgressShow::none);
    EXPECT_EQ(progress_show(true, true, false), ProgressShow::none);
}

// A clock the test moves, and every write kept.
struct Recorder {
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> writes;

    // Both lambdas hold this, so the Recorder has to outlive the line; the tests declare it first.
    // Each text is copied into writes, as a string_view does not own its characters. With 0
    // columns the lines come out uncut.
    ProgressLine line(ProgressShow show, unsigned columns = 0) {
        return {show, columns, [this](std::string_view text) { writes.emplace_back(text); },
                [this] { return now; }};
    }
    void advance(long long ms) { now += milliseconds(ms); }
};

ProgressStep step(std::size_t done, std::size_t total) {
    return {.done = done, .total = total, .best_percent = {}};
}

// Steps at 0 and 999 ms write nothing, the one at exactly 1000 ms does, 1050 ms is too soon after
// it and 1100 ms is just late enough. The inner block ends the line's life before the comparison,
// so that a write from its destructor would be seen.
TEST(ProgressLine, OnATerminalAfterASecondAtMostTenTimesASecondThenErased) {
    Recorder r;
    {
        ProgressLine line = r.line(ProgressShow::terminal);
        const ProgressCallback sweep = line.callback(ProgressWork::sweep);
        sweep(step(1, 100));  // work that ends within a second shows nothing
        r.advance(999);
        sweep(step(2, 100));
        EXPECT_TRUE(r.writes.empty());
        r.advance(1);
        sweep(step(10, 100));
        r.advance(50);
        sweep(step(11, 100));  // too soon
        r.advance(50);
        sweep(step(12, 100));
        line.erase();
        line.erase();  // nothing left to erase
    }                  // nor at the end
    // The last write covers the 57 characters of the line before it with blanks and returns to the
    // first column.
    const std::vector<std::string> expected = {
        "\rkorax-cli: sweep 10/100 offsets, 0:01 elapsed, ~0:09 left",
        "\rkorax-cli: sweep 12/100 offsets, 0:01 elapsed, ~0:08 left",
        "\r" + std::string(57, ' ') + "\r",
    };
    EXPECT_EQ(r.writes, expected);
}

TEST(ProgressLine, AShorterLineBlanksTheRestAndALongOneIsCutToTheTerminal) {
    Recorder r;
    ProgressLine line = r.line(ProgressShow::terminal, 40);
    r.advance(1000);
    // Made a second after the line: the first step is shown at once, so that second counts from
    // the line's construction, while the elapsed time counts from the callback and starts at 0:00.
    const ProgressCallback reading = line.callback(ProgressWork::reading);
    reading(step(100, 0));
    r.advance(2000);
    reading(step(5, 0));
    const ProgressCallback sweep = line.callback(ProgressWork::sweep);
    r.advance(200);
    sweep(step(0, 9));
    // Compared while the line still exists, so no erasing write is among these.
    const std::vector<std::string> expected = {
        "\rkorax-cli: reading 100 test points, 0:0",  // 39 columns: the 40th would wrap
        "\rkorax-cli: reading 5 test points, 0:02 ",
        "\rkorax-cli: sweep 0/9 offsets, 0:00 elap",
    };
    EXPECT_EQ(r.writes, expected);
}

TEST(ProgressLine, PlainLinesOnceASecondAndNothingToErase) {
    Recorder r;
    {
        ProgressLine line = r.line(ProgressShow::lines, 20);
        const ProgressCallback target = line.callback(ProgressWork::target);
        // 25 steps of 100 ms reach 2.5 s, so only the 10th and the 20th step are written. The
        // width of 20 columns does not cut plain lines.
        for (int i = 1; i <= 25; ++i) {
            r.advance(100);
            target({.done = static_cast<std::size_t>(i), .total = 600, .best_percent = 50.0});
        }
        line.erase();
    }
    const std::vector<std::string> expected = {
        "korax-cli: target 10/600 offsets, best 50.0 %, 0:01 elapsed, at most 0:59 left\n",
        "korax-cli: target 20/600 offsets, best 50.0 %, 0:02 elapsed, at most 0:58 left\n",
    };
    EXPECT_EQ(r.writes, expected);
}

TEST(ProgressLine, NoneShownHasNoCallback) {
    Recorder r;
    ProgressLine line = r.line(ProgressShow::none);
    // The callback itself is empty, rather than one that is called and writes nothing.
    EXPECT_FALSE(line.callback(ProgressWork::reading));
}

}  // namespace
}  // namespace korax
