// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any command line (arguments separated by NUL bytes) is
// either a consistent set of options or one UsageError with a message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "model/bands.h"

namespace {

// Splits the fuzzer's bytes into arguments, runs korax::parse_cli_options on them and traps when
// the outcome breaks a rule. Accepted options must pass consistent(); a UsageError must carry a
// message that is not empty and has no line break of its own. Another exception type is not caught
// here, so it ends the run as a failure too. Splitting keeps empty arguments between two NULs, but
// a NUL at the very end adds none: "a\0\0b" gives "a", "" and "b", "a\0" gives "a", and no bytes
// give no arguments.
std::vector<std::string> split_arguments(std::string_view bytes) {
    std::vector<std::string> args;
    while (!bytes.empty()) {
        const std::size_t nul = bytes.find('\0');
        args.emplace_back(bytes.substr(0, nul));
        if (nul == std::string_view::npos) break;
        bytes.remove_prefix(nul + 1);
    }
    return args;
}

bool consistent(const korax::CliOptions& o, const std::vector<std::string>& args) {
    // The parser returns for these two before it checks combinations, so the rules below need not
    // hold.
    if (o.help || o.version) return true;
    if (o.files.empty()) return false;
    for (const std::string& file : o.files)
        if (std::find(args.begin(), args.end(), file) == args.end()) return false;
    // This is the stored setting, not the decibel figure typed after --crest-factor.
    const int crest = o.settings.analysis.crest;
    if (crest != 0 && crest != 6 && crest != 9) return false;
    if (!o.settings.apply_noise) {
        for (const double level : o.settings.analysis.noise_levels)
            if (level != korax::EXCLUDED_NOISE_LEVEL) return false;
    }
    // "-o -" is stored as no output at all, so neither "-" nor an empty name may appear here.
    if (o.output && (o.output->empty() || *o.output == korax::STANDARD_STREAM)) return false;
    if (o.histogram_prefix && o.histogram_prefix->empty()) return false;
    if (o.histograms_as_pdf && !o.histogram_prefix) return false;
    if (o.sweep && o.target) return false;
    if (o.sweep) {
        const std::vector<double>& offsets = o.sweep->offsets_db;
        if (offsets.empty() || offsets.size() > korax::MAX_SWEEP_OFFSETS) return false;
        // Sorted and without equal neighbours means strictly ascending.
        if (!std::is_sorted(offsets.begin(), offsets.end()) ||
            std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
            return false;
        if (!korax::level_change_applies(o.sweep->change, o.settings)) return false;
    }
    if (o.target) {
        const korax::LevelTarget& t = o.target->target;
        // Written as the negation of the wanted ranges so that NaN, which fails every comparison,
        // is rejected too.
        if (!(t.stir >= 0.0 && t.stir <= 1.0 && t.percent >= 0.0 && t.percent <= 100.0)) return false;
        if (!korax::level_change_applies(o.target->change, o.settings)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args =
        split_arguments(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        if (!consistent(korax::parse_cli_options(args), args)) __builtin_trap();
    } catch (const korax::UsageError& error) {
        const std::string_view message = error.what();
        if (message.empty()) __builtin_trap();
        // One line, unless the user typed a line break into an argument that it quotes.
        const bool typed_line_break = std::any_of(
            args.begin(), args.end(), [](const std::string& a) { return a.find('\n') != a.npos; });
        if (!typed_line_break && message.find('\n') != message.npos) __builtin_trap();
    }
    return 0;
}
