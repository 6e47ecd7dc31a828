// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the least change that meets a target, without analysing every
// offset of the scan (level_sweep.h says what it finds).
//
// Every test point starts with one open range of offsets, steps 1 to
// TARGET_MAX_STEPS (step 0 is analysed whole). In each round every open range
// is bounded: wholly at or above the target STIr, its test point counts at
// every step of it; wholly below, at none; otherwise it is split in two, and a
// short one is analysed step by step. After a round each step has a count that
// is sure and one that is possible (the sure one plus the open ranges over the
// step). The answer is the first step whose possible count meets the target,
// once its sure count meets it too; steps before it cannot meet it, and open
// ranges outside the steps still in question are dropped.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/stir_bounds.h"
#include "run/level_sweep.h"
#include "run/level_target_count.h"
#include "run/parallel_batch.h"
#include "threads/thread_policy.h"

namespace korax {
namespace {

using namespace level_target;

constexpr std::size_t STEPS = TARGET_MAX_STEPS;

// A range of at most this many steps that its bounds do not settle is
// analysed step by step: cheaper than bounding its halves again.
constexpr std::size_t ANALYSED_STEPS = 4;

// Open ranges a thread takes at a time.
constexpr std::size_t RANGES_PER_TASK = 512;

// Steps first..last of one test point, not yet settled.
struct OpenRange {
    std::size_t point = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};

// Counts per step kept as differences: +1 at the first step, -1 after the last.
class StepCounts {
public:
    void add(std::size_t first, std::size_t last) {
        ++diff_[first];
        --diff_[last + 1];
    }
    // The count at every step 0..STEPS.
    std::vector<std::size_t> totals() const {
        std::vector<std::size_t> out(STEPS + 1);
        std::int64_t running = 0;
        for (std::size_t k = 0; k <= STEPS; ++k) out[k] = static_cast<std::size_t>(running += diff_[k]);
        return out;
    }

private:
    std::vector<std::int64_t> diff_ = std::vector<std::int64_t>(STEPS + 2, 0);
};

// What one task of a round leaves: its ranges still open, and the steps it
// settled as reaching the target.
struct TaskResult {
    std::vector<OpenRange> open;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> reaching;  // first, last step
    std::size_t bounded = 0;
    std::size_t analyzed = 0;
};

struct FirstMeeting {
    std::size_t step = 0;
    std::size_t least = 0, most = 0;
};

class Search {
public:
    Search(const LevelChangeAnalysis& analysis, double target_stir)
        : analysis_(analysis), target_(target_stir), bounds_(analysis.settings()) {
        steps_.reserve(STEPS + 1);
        for (int k = 0; k <= static_cast<int>(STEPS); ++k)
            steps_.push_back(analysis.terms(target_offset(analysis.kind(), k)));
    }

    // The first step 1..STEPS that meets `percent` of the test points, whose
    // count at step 0 falls short of it, with the least and the most test
    // points it can have there; nothing if no step meets it.
    std::optional<FirstMeeting> first_meeting(double percent, const ProgressCallback& progress,
                                              TargetSearchWork& work);

private:
    StirRange bound(const OpenRange& r, TaskResult& out) const;
    void settle(const OpenRange& r, TaskResult& out) const;
    std::vector<OpenRange> round(const std::vector<OpenRange>& open, StepCounts& sure,
                                 TargetSearchWork& work) const;

    LevelShifts shifts(const OpenRange& r) const {
        const double from = steps_[r.first].offset_db, to = steps_[r.last].offset_db;
        if (analysis_.kind() == LevelChangeKind::signal) return {.signal_low_db = from, .signal_high_db = to};
        return {.noise_low_db = to, .noise_high_db = from};
    }

    const LevelChangeAnalysis& analysis_;
    double target_;
    StirBoundTerms bounds_;
    std::vector<LevelChangeTerms> steps_;
};

StirRange Search::bound(const OpenRange& r, TaskResult& out) const {
    ++out.bounded;
    return stir_range(analysis_.blocks()[r.point], bounds_, shifts(r));
}

void Search::settle(const OpenRange& r, TaskResult& out) const {
    const std::size_t length = r.last - r.first + 1u;
    if (length > 1) {
        const StirRange range = bound(r, out);
        if (range.low >= target_) {
            out.reaching.emplace_back(r.first, r.last);
            return;
        }
        if (range.high < target_) return;
        if (length > ANALYSED_STEPS) {
            const auto middle = static_cast<std::uint16_t>((r.first + r.last) / 2);
            out.open.push_back({r.point, r.first, middle});
            out.open.push_back({r.point, static_cast<std::uint16_t>(middle + 1), r.last});
            return;
        }
    }
    for (std::uint16_t k = r.first; k <= r.last; ++k) {
        ++out.analyzed;
        if (analysis_.stir_at(r.point, steps_[k]) >= target_) out.reaching.emplace_back(k, k);
    }
}

std::vector<OpenRange> Search::round(const std::vector<OpenRange>& open, StepCounts& sure,
                                     TargetSearchWork& work) const {
    const std::size_t tasks = (open.size() + RANGES_PER_TASK - 1) / RANGES_PER_TASK;
    std::vector<TaskResult> results(tasks);
    threads::in_arena(batch_threads(analysis_.jobs()), [&] {
        threads::for_each_index(tasks, [&](std::size_t t) {
            const std::size_t end = std::min(open.size(), (t + 1) * RANGES_PER_TASK);
            for (std::size_t i = t * RANGES_PER_TASK; i < end; ++i) settle(open[i], results[t]);
        });
    });
    std::size_t still_open = 0;
    for (const TaskResult& r : results) still_open += r.open.size();
    std::vector<OpenRange> next;
    next.reserve(still_open);
    for (const TaskResult& r : results) {
        next.insert(next.end(), r.open.begin(), r.open.end());
        for (const auto& [first, last] : r.reaching) sure.add(first, last);
        work.bounded += r.bounded;
        work.analyzed += r.analyzed;
    }
    return next;
}

std::optional<FirstMeeting> Search::first_meeting(double percent, const ProgressCallback& progress,
                                                  TargetSearchWork& work) {
    const std::size_t n = analysis_.size();
    std::vector<OpenRange> open(n);
    for (std::size_t i = 0; i < n; ++i) open[i] = {i, 1, static_cast<std::uint16_t>(STEPS)};
    StepCounts sure;
    while (true) {
        open = round(open, sure, work);
        ++work.rounds;
        StepCounts possible_extra;
        for (const OpenRange& r : open) possible_extra.add(r.first, r.last);
        const std::vector<std::size_t> low = sure.totals(), extra = possible_extra.totals();

        const auto report = [&](std::size_t ruled_out) {
            if (progress)
                progress({.done = ruled_out,
                          .total = STEPS,
                          .best_percent = share_percent(*std::max_element(low.begin(), low.end()), n)});
        };
        std::size_t first_possible = 1;
        while (first_possible <= STEPS && !meets(low[first_possible] + extra[first_possible], n, percent))
            ++first_possible;
        if (first_possible > STEPS) {
            report(STEPS);
            return std::nullopt;
        }
        if (meets(low[first_possible], n, percent)) {
            report(first_possible);
            return FirstMeeting{.step = first_possible,
                                .least = low[first_possible],
                                .most = low[first_possible] + extra[first_possible]};
        }
        report(first_possible - 1);
        std::size_t first_sure = first_possible + 1;
        while (first_sure <= STEPS && !meets(low[first_sure], n, percent)) ++first_sure;

        // Only the steps first_possible .. first_sure - 1 are still in question.
        std::vector<OpenRange> kept;
        kept.reserve(open.size());
        for (OpenRange r : open) {
            r.first = std::max(r.first, static_cast<std::uint16_t>(first_possible));
            r.last = std::min(r.last, static_cast<std::uint16_t>(first_sure - 1));
            if (r.first <= r.last) kept.push_back(r);
        }
        open = std::move(kept);
    }
}

}  // namespace

TargetAnswer find_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress, TargetSearchWork& work) {
    TargetAnswer answer = unanswered(analysis, target);
    const std::size_t n = analysis.size();
    if (n == 0) return answer;
    std::vector<double> stir(n);
    analysis.analyze_stir(0.0, stir);
    ++work.full_passes;
    const std::size_t now = count_reaching(stir, target.stir);
    answer.now_percent = share_percent(now, n);
    if (meets(now, n, target.percent)) {
        answer.offset_db = target_offset(analysis.kind(), 0);
        answer.percent_at_offset = answer.now_percent;
        return answer;
    }

    const std::optional<FirstMeeting> first =
        Search(analysis, target.stir).first_meeting(target.percent, progress, work);
    if (!first) return answer;
    // The share at the answer as the scan has it, and a check of the bounds:
    // the count there must lie within what they left possible.
    const double offset = target_offset(analysis.kind(), static_cast<int>(first->step));
    analysis.analyze_stir(offset, stir);
    ++work.full_passes;
    const std::size_t count = count_reaching(stir, target.stir);
    if (count < first->least || count > first->most) {
        work.scanned = true;
        return scan_level_target(analysis, target, progress);
    }
    answer.offset_db = offset;
    answer.percent_at_offset = share_percent(count, n);
    return answer;
}

TargetAnswer find_level_target(LevelChangeAnalysis& analysis, const LevelTarget& target,
                               const ProgressCallback& progress) {
    TargetSearchWork work;
    return find_level_target(analysis, target, progress, work);
}

}  // namespace korax
