// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The underlined lines of a summary report, as the report tests and the window
// tests expect them: the headings of both blocks, in order.

#include <string>
#include <vector>

namespace korax::test {

inline const std::vector<std::string>& underlined_report_headings() {
    static const std::string octave =
        "Octave level:                    125    250    500   1000   2000   4000   8000 Hz";
    static const std::vector<std::string> headings = {
        "*** KORAX v1.08, Post processing App for ZELVANO - Summary: all testpoints ***",
        octave,
        "Signal level:",
        "Noise level:",
        "Speech Transmission Index (STIr):",
        "MTI (mean) per ovtave band:   125    250    500   1000   2000   4000   8000 Hz",
        "*** KORAX v1.08, Post processing App for ZELVANO, - Summary: Best 90% of STIr ***",
        octave,
        "Signal level::",
        "Noise level:",
        "Speech Transmission Index (STIr):",
        "MTI (mean) per octave band:   125    250    500   1000   2000   4000   8000 Hz",
    };
    return headings;
}

}  // namespace korax::test
