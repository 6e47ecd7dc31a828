// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korax-cli's progress line on standard error, for work that takes more than
// about a second: on a terminal one line rewritten in place and erased at the
// end, so that the terminal shows only the result; with --progress where
// standard error is no terminal, plain lines, one a second.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "run/progress.h"

namespace korax {

// What the line counts.
enum class ProgressWork {
    reading,  // test points read (and analysed) of the estimated total
    sweep,    // offsets of --sweep
    target,   // steps of the --target scan, with the best share so far
};

enum class ProgressShow {
    none,
    terminal,  // one line, rewritten in place
    lines,     // plain lines, one a second
};

// --progress shows it also where standard error is no terminal; --quiet never.
ProgressShow progress_show(bool asked, bool quiet, bool standard_error_is_terminal);

// The line for one step, such as
// "korax-cli: reading 412000/~1000000 test points, 0:03 elapsed, ~0:04 left".
std::string progress_text(ProgressWork work, const ProgressStep& step, std::chrono::milliseconds elapsed);

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Write = std::function<void(std::string_view)>;

    // The line appears once a second has passed since it was made. `columns`:
    // the terminal's width (0 when unknown); a longer line is cut so that it
    // never wraps. `write` puts text on standard error as it is.
    ProgressLine(
        ProgressShow show, unsigned columns, Write write,
        Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // A callback for one piece of work, whose elapsed time starts now; empty
    // when nothing is shown.
    ProgressCallback callback(ProgressWork work);

    // Takes the line off the terminal: before anything else goes to standard
    // error, before the result, and when a piece of work is done.
    void erase();

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    void show(ProgressWork work, const ProgressStep& step, TimePoint work_start);

    ProgressShow show_;
    unsigned columns_;
    Write write_;
    Clock clock_;
    TimePoint start_;
    TimePoint last_shown_{};
    bool shown_before_ = false;
    std::size_t width_on_terminal_ = 0;  // of the line there now; 0 when none is
};

}  // namespace korax
