// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_line.h"

#include <fmt/format.h>

namespace korax {
namespace {

using std::chrono::milliseconds;

// Work that ends sooner shows no line at all.
constexpr milliseconds SHOW_AFTER{1000};
// A terminal is redrawn at most this often; plain lines come once a second.
constexpr milliseconds TERMINAL_REDRAW{100};
constexpr milliseconds LINE_INTERVAL{1000};

// "0:07", "12:34", "1:02:03".
std::string clock_text(milliseconds time) {
    // Part seconds are dropped: 3723900 ms is 3723 s, and 3723 / 60 % 60 is 2, which gives
    // "1:02:03".
    const long long seconds = time.count() / 1000;
    if (seconds >= 3600)
        return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace

ProgressShow progress_show(bool asked, bool quiet, bool standard_error_is_terminal) {
    // Tested first, so that quiet wins over both a terminal and an explicit request.
    if (quiet) return ProgressShow::none;
    if (standard_error_is_terminal) return ProgressShow::terminal;
    return asked ? ProgressShow::lines : ProgressShow::none;
}

std::string progress_text(ProgressWork work, const ProgressStep& step, milliseconds elapsed) {
    std::string text = "korax-cli: ";
    switch (work) {
    case ProgressWork::reading:
        text += fmt::format("reading {}", step.done);
        // A total of 0 means no estimate, so the count stands alone.
        if (step.total != 0) text += fmt::format("/~{}", step.total);
        text += step.done == 1 && step.total == 0 ? " test point" : " test points";
        break;
    case ProgressWork::sweep:
        text += fmt::format("sweep {}/{} offsets", step.done, step.total);
        break;
    case ProgressWork::target:
        text += fmt::format("target {}/{} offsets", step.done, step.total);
        if (step.best_percent) text += fmt::format(", best {:.1f} %", *step.best_percent);
        break;
    }
    text += ", " + clock_text(elapsed) + " elapsed";
    // Without a step done there is nothing to divide by; a total of 0, or an estimate already
    // passed, leaves no rest to tell. Otherwise the rest is in proportion: 412000 of 1000000 after
    // 3000 ms gives 3000 * 588000 / 412000, about 4281 ms, shown as "0:04".
    if (step.done != 0 && step.total > step.done) {
        const auto rest = milliseconds(static_cast<long long>(static_cast<double>(elapsed.count()) *
                                                              static_cast<double>(step.total - step.done) /
                                                              static_cast<double>(step.done)));
        // The scan stops at the first offset that meets the target: its rest is a bound.
        text += (work == ProgressWork::target ? ", at most " : ", ~") + clock_text(rest) + " left";
    }
    return text;
}

// start_ calls clock_, so clock_ must stay declared before it in the class.
ProgressLine::ProgressLine(ProgressShow show, unsigned columns, Write write, Clock clock)
    : show_(show), columns_(columns), write_(std::move(write)), clock_(std::move(clock)), start_(clock_()) {}

// Also clears the line when an exception ends the work; after an earlier erase it writes nothing.
ProgressLine::~ProgressLine() { erase(); }

ProgressCallback ProgressLine::callback(ProgressWork work) {
    if (show_ == ProgressShow::none) return {};
    const TimePoint work_start = clock_();
    // The callback holds a bare pointer to this object and must not be called after it is gone.
    return [this, work, work_start](const ProgressStep& step) { show(work, step, work_start); };
}

void ProgressLine::show(ProgressWork work, const ProgressStep& step, TimePoint work_start) {
    const TimePoint now = clock_();
    // Counted from construction, not from this work's start: a second piece of work may show at
    // once, with its own elapsed time near 0:00.
    if (now - start_ < SHOW_AFTER) return;
    const milliseconds interval = show_ == ProgressShow::terminal ? TERMINAL_REDRAW : LINE_INTERVAL;
    // A step that comes too soon is dropped, not kept for later, so the last step may never be
    // shown.
    if (shown_before_ && now - last_shown_ < interval) return;
    shown_before_ = true;
    last_shown_ = now;

    std::string text = progress_text(work, step, std::chrono::duration_cast<milliseconds>(now - work_start));
    if (show_ == ProgressShow::lines) {
        write_(text + '\n');
        return;
    }
    // The last column is left free: a terminal wraps a line that fills it.
    if (columns_ > 1 && text.size() > columns_ - 1) text.resize(columns_ - 1);
    // Taken before the blanks are added: after a line of 50 characters, one of 47 gets 3 blanks
    // and 47 is remembered.
    const std::size_t width = text.size();
    // Blanks over what is left of a longer line before.
    if (width < width_on_terminal_) text.append(width_on_terminal_ - width, ' ');
    write_('\r' + text);
    width_on_terminal_ = width;
}

void ProgressLine::erase() {
    // Plain lines never set the width, so they are never erased.
    if (width_on_terminal_ == 0) return;
    // The second carriage return puts the cursor back at the left edge for whatever is written
    // next.
    write_('\r' + std::string(width_on_terminal_, ' ') + '\r');
    width_on_terminal_ = 0;
}

}  // namespace korax
