// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "test_files.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <queue>
#include <thread>

#include <sys/stat.h>
#ifndef _WIN32
#include <malloc.h>
#include <sys/resource.h>
#endif

#include "report/summary_report.h"
#include "run/analysis_run.h"
#include "threads/thread_policy.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

// Writes each posted call down as one line: its view operations joined by "; ".
class RecordingView : public RunView {
public:
    // One entry for each begin_call(). An entry stays an empty string if the call then does
    // nothing to the view.
    std::vector<std::string> calls;
    // What the window would show: the last report's run and its text.
    std::shared_ptr<const AnalyzedRun> shown = std::make_shared<const AnalyzedRun>();
    std::string report;
    // Counts display_results() calls, so a test can tell that a cancelled run showed nothing new.
    std::size_t reports = 0;

    // Has to precede every posted call: add() writes to calls.back(), which must not be used on an
    // empty vector.
    void begin_call() { calls.emplace_back(); }
    void set_progress_maximum(std::size_t m) override { add("max " + std::to_string(m)); }
    void set_progress_value(std::size_t v) override { add("value " + std::to_string(v)); }
    void set_progress_text(const std::string& t) override { add("\"" + t + "\""); }
    void redraw() override { add("redraw"); }
    // The size and the file list are read from run before it is moved into shown. That move gives
    // up the view's share of the run shown before, which the array reuse tests depend on.
    void display_results(std::shared_ptr<const AnalyzedRun> run, PreparedSummary summary) override {
        add("report " + std::to_string(run->results.size()));
        report = report_text(write_summary_report(std::move(summary), run->files, RunSettings{}).lines);
        shown = std::move(run);
        ++reports;
    }
    void show_run_failure(const RunFailure& f) override { add("failure " + run_failure_message(f)); }
    void run_ended() override { add("end"); }

private:
    // Joins operations within one call: set_progress_value(0) and then redraw() leave "value 0;
    // redraw" as a single entry, so the tests also check which operations are posted together.
    void add(const std::string& op) {
        std::string& call = calls.back();
        if (!call.empty()) call += "; ";
        call += op;
    }
};

// Posted calls are queued in posting order and run later on the test thread,
// as the GUI thread would.
struct QueuedPoster {
    std::vector<GuiCall> queue;
    PostToGui poster() {
        // The lambda keeps a pointer to this QueuedPoster, so the poster has to outlive every run
        // that posts through it.
        return [this](GuiCall call) { queue.push_back(std::move(call)); };
    }
    void run_all(RecordingView& view) {
        for (GuiCall& call : queue) {
            view.begin_call();
            call(view);
        }
        // Keeps an earlier run's calls from being replayed by the next run, and destroys whatever
        // the calls still hold. A share of a run left in here would keep its results in use.
        queue.clear();
    }
};

// Runs the worker's function on the test thread and replays its calls afterwards, which makes the
// order of calls deterministic. The shared state outlives a single run, so settings, a cancel
// request and a spare result array carry over to the next run() of the same test unless the test
// resets them.
class AnalysisRun : public ::testing::Test {
protected:
    test::ScratchDir dir{"korax-run"};
    std::shared_ptr<SharedRunState> shared = std::make_shared<SharedRunState>();
    QueuedPoster poster;
    RecordingView view;

    // Seven rows make one test point, so extra_rows below 7 leaves an unfinished one at the end.
    // The levels repeat with i % 7 (60 to 66), which gives every test point the same band values.
    // A file of the same name is overwritten.
    std::string file_with_test_points(const std::string& name, std::size_t n, std::size_t extra_rows = 0) {
        const fs::path path = dir / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < 7 * n + extra_rows; ++i) out << i << ",0.6," << 60 + i % 7 << "\n";
        return path.string();
    }

    // Returns everything recorded since view.calls was last cleared, not just this run's calls.
    // Tests that compare the calls of several runs clear it in between.
    std::vector<std::string> run(const std::vector<std::string>& files,
                                 const AnalyzeTestPoint& analyze = analyze_test_point) {
        // Returns once the run is over, so nothing has reached the view until run_all() below.
        process(files, shared, poster.poster(), analyze);
        poster.run_all(view);
        return view.calls;
    }
};

// For n = 25 and ks = {1, 11} this gives three entries: the set-up call with maximum 25 and
// "Progress: 0 / 25", then one call each for 1 and 11. An empty ks leaves the set-up call alone.
std::vector<std::string> setup_and_progress(std::size_t n, std::initializer_list<std::size_t> ks) {
    std::vector<std::string> calls = {"max " + std::to_string(n) + "; value 0; \"Progress: 0 / " +
                                      std::to_string(n) + "\"; redraw"};
    for (std::size_t k : ks)
        calls.push_back("value " + std::to_string(k) + "; \"Progress: " + std::to_string(k) + " / " +
                        std::to_string(n) + "\"; redraw");
    return calls;
}

// Takes the list by value and appends the ending of a run that completes: the report, the progress
// display set back in two separate calls, and the end.
std::vector<std::string> finished(std::vector<std::string> calls, std::size_t n) {
    calls.push_back("report " + std::to_string(n));
    calls.push_back("value 0");
    calls.push_back("\"Progress: 0 / 0\"");
    calls.push_back("end");
    return calls;
}

TEST_F(AnalysisRun, PostsProgressAfterFirstEveryTenthAndLastTestPoint) {
    struct Case {
        std::size_t n;
        std::initializer_list<std::size_t> progress;
    };
    // Progress is due at 1, 11, 21 and so on, and at the last test point. With 25 that adds 25;
    // with 11 the last is already due and is posted once; with 0 there is no progress, yet an
    // empty report still follows.
    const Case cases[] = {{25, {1, 11, 21, 25}}, {1, {1}}, {11, {1, 11}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        view.calls.clear();
        // The three extra rows must not count as a test point, not even where they are the whole
        // file (n = 0).
        const std::string file = file_with_test_points("n.csv", c.n, 3);
        EXPECT_EQ(run({file}), finished(setup_and_progress(c.n, c.progress), c.n));
        EXPECT_EQ(view.shown->results.size(), c.n);
    }
}

TEST_F(AnalysisRun, TestPointsOfAllFilesInListOrder) {
    // a has 20 rows and b has 8. Joined, the 28 rows would make four test points; kept apart they
    // make 2 + 1 = 3.
    const std::string a = file_with_test_points("a.csv", 2, 6);  // left-over rows are not joined with b's
    const std::string b = file_with_test_points("b.csv", 1, 1);
    run({a, b});
    ASSERT_EQ(view.reports, 1u);
    EXPECT_EQ(view.shown->results.size(), 3u);
    // The report gets the run's own file list and where each test point began.
    EXPECT_EQ(view.shown->files, (std::vector<std::string>{a, b}));
    ASSERT_EQ(view.shown->origins.size(), 3u);
    const TestPointOrigin third = view.shown->origins.at(2);
    // file_index counts from 0 and index_in_file from 1: the third test point is the first one of
    // the second file.
    EXPECT_EQ(third.file_index, 1u);
    EXPECT_EQ(third.index_in_file, 1u);
    EXPECT_EQ(view.shown->origins.at(1).first_line, 8u);
}

TEST_F(AnalysisRun, CancelEndsTheLoopAtTheNextCheck) {
    struct Case {
        const char* name;
        std::size_t cancel_during;  // 1-based test point; 0: before the worker reads
        std::size_t analyzed;
        std::vector<std::string> calls;
    };
    // Test point 13 is still analysed to its end, but no progress is due between 11 and 21, so the
    // abort text follows directly after 11.
    std::vector<std::string> during_13 = setup_and_progress(25, {1, 11});
    during_13.insert(during_13.end(), {"\"Calculation aborted!\"", "value 0", "end"});
    // No test point is left to abort, so the abort text is absent and progress 25 is still posted.
    // The report is withheld all the same.
    std::vector<std::string> during_last = setup_and_progress(25, {1, 11, 21, 25});
    during_last.insert(during_last.end(), {"value 0", "end"});
    std::vector<std::string> while_reading = setup_and_progress(25, {});
    while_reading.insert(while_reading.end(), {"\"Calculation aborted!\"", "value 0", "end"});

    const Case cases[] = {
        {"during test point 13", 13, 13, during_13},
        {"during the last test point", 25, 25, during_last},
        {"while reading", 0, 0, while_reading},
    };
    const std::string file = file_with_test_points("c.csv", 25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        // Set for every case, which also clears the request left over from the case before.
        shared->cancel_requested = c.cancel_during == 0;
        std::size_t analyzed = 0;
        const auto analyze = [&](const TestPointBlock& b, const AnalysisSettings& s) {
            // Raised from inside the analysis on the same thread, so the cancel falls on an exact
            // test point. The count starts at 1 here and therefore never matches a cancel_during
            // of 0.
            if (++analyzed == c.cancel_during) shared->cancel_requested = true;
            return analyze_test_point(b, s);
        };
        EXPECT_EQ(run({file}, analyze), c.calls);
        EXPECT_EQ(analyzed, c.analyzed);
        EXPECT_EQ(view.reports, 0u);
    }
}

TEST_F(AnalysisRun, FailedReadEndsBeforeAnyAnalysis) {
    // The readable file comes first on purpose: its three test points must not be analysed before
    // the second file has been read as well.
    const std::string good = file_with_test_points("good.csv", 3);
    const fs::path bad = dir / "bad.csv";
    std::ofstream(bad) << "1,0.5,60\nBand,0.5,60\n";
    std::size_t analyzed = 0;
    const auto analyze = [&](const TestPointBlock& b, const AnalysisSettings& s) {
        ++analyzed;
        return analyze_test_point(b, s);
    };

    const std::vector<std::string> calls = run({good, bad.string()}, analyze);
    // The set-up call is missing because the run fails before the number of test points is known.
    const std::vector<std::string> expected = {
        "failure Could not read " + bad.string() + ", line 2: key \"Band\" is not a number.", "end"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(analyzed, 0u);

    view.calls.clear();
    const std::string missing = (dir / "missing.csv").string();
    ASSERT_EQ(run({missing}).size(), 2u);
    // The reason after the colon depends on the system, so only the start of the text is compared;
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(view.calls[0].rfind("failure Could not read " + missing + ": ", 0), 0u) << view.calls[0];
}

#ifndef _WIN32
// The address space this process holds now, in bytes (unused where the
// sanitizers skip the test below).
[[maybe_unused]] std::size_t address_space_in_use() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // substr(7) cuts off "VmSize:"; stoull skips the blanks after it and stops at the unit.
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;  // kB
    }
    return 0;
}
#endif

// Test points that fit in memory whose results do not end the run as a failed
// read does, not the program. A child process gets room for the test points
// and their reading, not for the results as well: 600,000 test points take
// 67 MB as read and 82 MB more as results.
TEST_F(AnalysisRun, ResultsThatDoNotFitInMemoryEndTheRunAsAFailedReadDoes) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: an address-space limit (RLIMIT_AS) for a child process";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#else
    constexpr std::size_t TEST_POINTS = 600000;
    const std::string file = file_with_test_points("large.csv", TEST_POINTS);
    // In this style the child is forked and goes straight on with the statement, so it uses the
    // file written above instead of running the test from its beginning.
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto child = [&] {
        mallopt(M_ARENA_MAX, 1);  // no reserve of 64 MB for a thread's own heap
        // 120 MiB is about 126 MB: more than the 67 MB of test points, less than the 149 MB they
        // take together with the results. A change to the size of either type may need a new
        // figure here.
        const rlimit limit{address_space_in_use() + (std::size_t{120} << 20), RLIM_INFINITY};
        // Code 2 tells a limit that could not be set from a run with the wrong calls (1). _Exit
        // runs no destructors, so the child does not clean up the fixture the parent still uses.
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        threads::in_arena(1, [&] { run({file}); });
        // Reading succeeded, so the set-up call comes first and the progress display is set back
        // after the failure, unlike a failed read, which posts the failure and the end alone.
        std::vector<std::string> expected = setup_and_progress(TEST_POINTS, {});
        expected.push_back("failure Could not read " + file + ": too large to hold in memory.");
        expected.push_back("value 0");
        expected.push_back("\"Progress: 0 / 0\"");
        expected.push_back("end");
        // The death test captures the child's stderr and prints it if the exit code is wrong.
        for (const std::string& call : view.calls) std::fprintf(stderr, "%s\n", call.c_str());
        std::_Exit(view.calls == expected ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(AnalysisRun, CancelEndsAWaitForAPipeWithoutWriter) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a FIFO";
#else
    const std::string pipe = (dir / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here.
    // The request has to come from a second thread, since this one is inside run().
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shared->cancel_requested = true;
    });
    const std::vector<std::string> calls = run({file_with_test_points("before.csv", 2), pipe});
    cancel.join();
    // No set-up call: the total was still unknown when the wait ended, even though the first file
    // could be read.
    EXPECT_EQ(calls, (std::vector<std::string>{"\"Calculation aborted!\"", "value 0", "end"}));
#endif
}

TEST_F(AnalysisRun, SettingChangedDuringRunAppliesFromNextTestPoint) {
    const std::string file = file_with_test_points("s.csv", 3);
    std::size_t analyzed = 0;
    const auto analyze = [&](const TestPointBlock& b, const AnalysisSettings& s) {
        const TestPointResult r = analyze_test_point(b, s);
        // Changed after the first result is computed, so that result still has the old crest
        // factor and the second is the first with the new one.
        if (++analyzed == 1) shared->change_settings([](RunSettings& live) { live.analysis.crest = 0; });
        return r;
    };
    run({file}, analyze);
    ASSERT_EQ(view.shown->results.size(), 3u);
    // Every block holds the same rows, so only the crest setting separates them.
    EXPECT_DOUBLE_EQ(view.shown->results[0].SPLs[0] + 9.0, view.shown->results[1].SPLs[0]);
    EXPECT_EQ(view.shown->results[1].SPLs, view.shown->results[2].SPLs);
}

// Every number of the results, in order, so that two runs' results compare at once.
std::vector<double> values(const std::vector<TestPointResult>& results) {
    // Vectors of doubles compare exactly, and a NaN would make two equal runs differ. The
    // generated files hold plain numbers throughout.
    std::vector<double> all;
    for (const TestPointResult& r : results) {
        all.insert(all.end(), r.SPLs.begin(), r.SPLs.end());
        all.insert(all.end(), r.MTI_unw.begin(), r.MTI_unw.end());
        all.insert(all.end(), {r.STIr, r.Z, r.A});
    }
    return all;
}

void set_crest(SharedRunState& shared, int crest) {
    shared.change_settings([crest](RunSettings& s) { s.analysis.crest = crest; });
}

TEST_F(AnalysisRun, ARunFillsTheArrayOfAnEarlierRunThatNothingShowsAnyMore) {
    const std::string file = file_with_test_points("r.csv", 25);
    run({file});
    const std::vector<double> first = values(view.shown->results);
    const std::string first_report = view.report;
    // Kept for comparing addresses, never for reading: the view gives up this run when the second
    // is shown.
    const TestPointResult* const first_array = view.shown->results.data();

    // The first run's results are shown while the second runs, with another crest factor.
    set_crest(*shared, 0);
    run({file});
    // The first array was still on show while the second run was filling its own, so the two must
    // differ.
    ASSERT_NE(view.shown->results.data(), first_array);
    ASSERT_NE(values(view.shown->results), first);

    set_crest(*shared, 9);
    run({file});
    // Showing the second run released the first, whose array the third run now fills. Crest 9 is
    // also what the first run used, so its values and report must come back exactly.
    EXPECT_EQ(view.shown->results.data(), first_array);
    EXPECT_EQ(view.shown->results.capacity(), 25u);
    EXPECT_EQ(values(view.shown->results), first);
    EXPECT_EQ(view.report, first_report);
}

TEST_F(AnalysisRun, ResultsShownOrStillHeldAreNeverWritten) {
    const std::string file = file_with_test_points("h.csv", 25);
    run({file});
    // As a running export or an open test-point window holds them.
    std::shared_ptr<const AnalyzedRun> held = view.shown;
    const std::vector<double> first = values(held->results);

    set_crest(*shared, 0);
    run({file});
    EXPECT_NE(view.shown->results.data(), held->results.data());
    const std::shared_ptr<const AnalyzedRun> second = view.shown;
    const std::vector<double> second_values = values(second->results);

    // Cancelled after twelve test points have their results: the second run's stay shown.
    set_crest(*shared, 9);
    std::size_t analyzed = 0;
    const auto analyze = [&](const TestPointBlock& b, const AnalysisSettings& s) {
        // Cancels while the run's own array is partly filled, to show that neither of the two
        // finished runs lent it theirs.
        if (++analyzed == 13) shared->cancel_requested = true;
        return analyze_test_point(b, s);
    };
    run({file}, analyze);
    ASSERT_EQ(view.reports, 2u);
    EXPECT_EQ(view.shown, second);
    EXPECT_EQ(values(second->results), second_values);
    EXPECT_EQ(values(held->results), first);

    // The cancelled run's part-written array serves the next run whole.
    held.reset();
    // The request stays set after a cancelled run, and the next run would be aborted by it.
    shared->cancel_requested = false;
    run({file});
    EXPECT_EQ(values(view.shown->results), first);
}

TEST_F(AnalysisRun, ALaterRunTakesTheSpareArrayOnlyWhereItFits) {
    struct Case {
        const char* name;
        std::size_t spare;  // test points of the run whose array is spare
        std::size_t next;
        bool reused;
    };
    // 13 and 12 lie on either side of half of 25: twice 13 is 26 and the array is reused, twice 12
    // is 24 and a new one is made.
    const Case cases[] = {
        {"as many test points", 25, 25, true},
        {"fewer, over half as many", 25, 13, true},
        {"more", 25, 30, false},
        {"under half as many", 25, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so that no spare array of the case before can be taken.
        shared = std::make_shared<SharedRunState>();
        const std::string spare_file = file_with_test_points("spare.csv", c.spare);
        const std::string next_file = file_with_test_points("next.csv", c.next);
        // The spare run gets another crest factor than the next ones, so a value left over in the
        // reused array would show up as a difference from expected.
        set_crest(*shared, 0);
        run({spare_file});
        const TestPointResult* const spare_array = view.shown->results.data();
        set_crest(*shared, 9);
        run({next_file});  // in a new array: the spare run's is still shown meanwhile
        const std::vector<double> expected = values(view.shown->results);

        run({next_file});
        ASSERT_EQ(view.shown->results.size(), c.next);
        // A reused array keeps its capacity, 25 even for 13 results, while a new one is made to
        // measure.
        EXPECT_EQ(view.shown->results.capacity(), c.reused ? c.spare : c.next);
        if (c.reused) {
            EXPECT_EQ(view.shown->results.data(), spare_array);
        }
        EXPECT_EQ(values(view.shown->results), expected);
    }
}

TEST(RunFailureMessage, NamesFileLineAndReason) {
    EXPECT_EQ(run_failure_message({"/data/room1.csv", 15, "key \"Band\" is not a number"}),
              "Could not read /data/room1.csv, line 15: key \"Band\" is not a number.");
    EXPECT_EQ(run_failure_message({"/data/x.csv", 0, "cannot be opened (No such file or directory)"}),
              "Could not read /data/x.csv: cannot be opened (No such file or directory).");
    // A file name's control characters would break the dialog's line or reach a terminal.
    EXPECT_EQ(
        run_failure_message({"/data/x\n\x1b[2J.csv", 0, "cannot be opened (No such file or directory)"}),
        "Could not read /data/x\\x0A\\x1B[2J.csv: cannot be opened (No such file or directory).");
}

// Real threads: the worker runs while this thread, as the GUI would, changes
// settings, cancels and drains the posted calls. Meant for ThreadSanitizer.
TEST_F(AnalysisRun, WorkerAndGuiThreadShareOnlyTheLockedState) {
    const std::string file = file_with_test_points("t.csv", 400);
    std::mutex m;
    std::condition_variable cv;
    std::queue<GuiCall> queue;
    bool ended = false;
    RecordingView live_view;
    const PostToGui post = [&](GuiCall call) {
        // The worker posts under the same mutex that guards the queue below. The variable ended
        // needs no lock, as just the test thread touches it.
        std::lock_guard lock(m);
        queue.push(std::move(call));
        cv.notify_one();
    };
    for (int round = 0; round < 3; ++round) {
        shared->cancel_requested = round == 1;  // as if pressed while the files are read
        ended = false;
        std::thread worker([&] { process({file}, shared, post); });
        int changes = 0;
        while (!ended) {
            shared->change_settings([&](RunSettings& s) { s.analysis.crest = (++changes % 2) ? 0 : 9; });
            std::unique_lock lock(m);
            // The timeout lets the loop go on changing settings while nothing is posted, so
            // changes fall in the middle of reading and analysis too.
            cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return !queue.empty(); });
            while (!queue.empty()) {
                GuiCall call = std::move(queue.front());
                queue.pop();
                // The call is taken off the queue first and runs unlocked, so the worker can go on
                // posting meanwhile. The lock is taken again before the queue is looked at.
                lock.unlock();
                live_view.begin_call();
                call(live_view);
                // "end" is the last call of every run, finished or cancelled, so the worker can be
                // joined after it.
                ended = live_view.calls.back() == "end";
                lock.lock();
            }
        }
        worker.join();
    }
    // Rounds 0 and 2 report; round 1 starts with the cancel request set and does not.
    EXPECT_EQ(live_view.reports, 2u);
}

}  // namespace
}  // namespace korax
