// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/analysis_loop.h"

#include <algorithm>
#include <utility>

#include "input/selection.h"
#include "report/summary_stats.h"
#include "run/parallel_batch.h"
#include "run/read_progress.h"
#include "threads/thread_policy.h"

namespace korax {

std::size_t analyze_in_order(std::span<const TestPointBlock> blocks, std::span<TestPointResult> results,
                             const InOrderHooks& hooks) {
    for (std::size_t idx = 0; idx < blocks.size(); ++idx) {
        if (hooks.cancelled()) return idx;
        const AnalysisSettings settings = hooks.settings();
        results[idx] = hooks.analyze(blocks[idx], settings);
        hooks.analyzed(idx);
    }
    return blocks.size();
}

std::vector<TestPointResult> analyze_all(std::span<const TestPointBlock> blocks,
                                         const AnalysisSettings& settings, unsigned jobs) {
    std::vector<TestPointResult> results(blocks.size());
    analyze_batch_parallel(blocks, settings, results, jobs);
    return results;
}

namespace {

// Analyses test points as the reader hands them on, into one growing result
// array, and feeds each piece's results to the report while the next piece is
// analysed.
class AnalysingSink final : public TestPointSink {
public:
    AnalysingSink(const AnalysisSettings& settings, unsigned jobs, ReadProgress& progress)
        : settings_(settings), jobs_(jobs), progress_(progress) {}

    void begin_file() override { progress_.begin_file(results.size()); }

    void expect(std::size_t test_points) override {
        progress_.expect(test_points);
        const std::size_t wanted = results.size() + test_points;
        // A quarter more for further files, so that many files cost few reallocations.
        if (wanted > results.capacity()) {
            feeding_.wait();  // the piece being fed moves
            results.reserve(std::max(wanted, results.capacity() / 4 * 5));
            summary->reserve(results.capacity());
            touched_ = results.size();
        }
        // Most of the file's room is touched at once on all threads. Not all of
        // it: the guess from the first piece runs over by some hundredths where
        // later lines are longer (keys with more digits), and room touched but
        // never written would raise the peak; the rest is touched piece by
        // piece. Ordinary pages, not huge ones: where the host backs fresh
        // memory slowly, a huge page's fault is a long wait, and the faults of
        // a piece's few huge pages spread over few threads.
        touch_room(std::min(results.capacity(), results.size() + test_points / 10 * 9));
    }

    void take(std::span<const TestPointBlock> blocks) override {
        const std::size_t at = results.size();
        if (results.capacity() >= at + blocks.size()) {
            touch_room(at + blocks.size());
        } else {
            feeding_.wait();                // the piece being fed moves
            touched_ = at + blocks.size();  // resize writes the new array's slots up to there
        }
        results.resize(at + blocks.size());
        const std::span<TestPointResult> piece = std::span<TestPointResult>(results).subspan(at);
        analyze_batch_parallel(blocks, settings_, piece, jobs_);
        // Fed in order, one piece after the other; run() waits for the one before.
        feeding_.run([this, piece] { summary->add(piece); });
        progress_.report(results.size());
    }

    // Once the last piece is fed; rethrows what feeding it threw.
    void fed() { feeding_.wait(); }

    std::vector<TestPointResult> results;
    std::shared_ptr<SummaryFeed> summary = std::make_shared<SummaryFeed>();

private:
    // The room up to slot `end`, which resize is about to write for the first
    // time, serially: its page faults, where the kernel zeroes each page, are
    // taken on all threads first.
    void touch_room(std::size_t end) {
        if (end <= touched_) return;
        touch_pages(results.data() + touched_, (end - touched_) * sizeof(TestPointResult), jobs_);
        touched_ = end;
    }

    const AnalysisSettings& settings_;
    const unsigned jobs_;
    ReadProgress& progress_;
    threads::Background feeding_;
    std::size_t touched_ = 0;  // the slots below it were touched in the current array
};

// Keeps the test points as the reader hands them on, only so that their count
// can be told meanwhile.
class KeepingSink final : public TestPointSink {
public:
    explicit KeepingSink(ReadProgress& progress) : progress_(progress) {}

    void begin_file() override { progress_.begin_file(blocks.size()); }

    void expect(std::size_t test_points) override {
        progress_.expect(test_points);
        const std::size_t wanted = blocks.size() + test_points;
        if (wanted > blocks.capacity()) blocks.reserve(std::max(wanted, blocks.capacity() / 4 * 5));
    }

    void take(std::span<const TestPointBlock> taken) override {
        blocks.insert(blocks.end(), taken.begin(), taken.end());
        progress_.report(blocks.size());
    }

    std::vector<TestPointBlock> blocks;

private:
    ReadProgress& progress_;
};

}  // namespace

Selection read_files(const std::vector<std::string>& files, unsigned jobs, const ProgressCallback& progress) {
    if (!progress) return read_selection(files, {.threads = jobs});
    ReadProgress told(ReadProgress::file_sizes(files), progress);
    KeepingSink sink(told);
    Selection selection = read_selection(files, {.threads = jobs, .sink = &sink});
    selection.blocks = std::move(sink.blocks);
    if (selection.blocks.capacity() - selection.blocks.size() > selection.blocks.size() / 8)
        selection.blocks.shrink_to_fit();
    return selection;
}

FedRun analyze_files(const std::vector<std::string>& files, const AnalysisSettings& settings, unsigned jobs,
                     const std::function<void(const Selection&)>& read, const ProgressCallback& progress,
                     const BatchReadExtras& extras) {
    ReadProgress told(progress ? ReadProgress::file_sizes(files) : std::vector<std::uint64_t>{}, progress);
    AnalysingSink sink(settings, jobs, told);
    Selection selection = read_selection(files, {.threads = jobs,
                                                 .sink = &sink,
                                                 .list_empty_fields = extras.list_empty_fields,
                                                 .digest = extras.digest});
    sink.fed();
    if (read) read(selection);
    FedRun run;
    // The spare room an estimate from the first piece leaves (keys grow longer
    // further on) was never written, so it takes no memory: a shrink would copy
    // the whole array for a moment instead.
    run.results = std::move(sink.results);
    run.summary_feed = std::move(sink.summary);
    run.files = std::move(selection.files);
    run.origins = std::move(selection.origins);
    run.inputs = std::move(selection.digest);
    return run;
}

}  // namespace korax
