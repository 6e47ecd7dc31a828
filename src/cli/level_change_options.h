// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options of korax-cli that ask "what would it take?": --sweep, --target and
// --change. Their parsers throw UsageError (cli_options.h).

#include <optional>
#include <string>
#include <vector>

#include "model/settings.h"
#include "run/level_change.h"
#include "run/level_sweep.h"

namespace korax {

// --sweep signal|noise FROM:TO:STEP
struct SweepRequest {
    LevelChangeKind change = LevelChangeKind::signal;
    std::vector<double> offsets_db;  // FROM, FROM + STEP, ... up to TO
    int decimals = 1;                // as many as the range was written with, at least one
};

// --target STIR:PERCENT --change signal|noise
struct TargetRequest {
    LevelChangeKind change = LevelChangeKind::signal;
    LevelTarget target;
};

inline constexpr std::size_t MAX_SWEEP_OFFSETS = 1001;

SweepRequest parse_sweep_request(const std::string& change, const std::string& range);

// `change` is the value of --change, if given.
TargetRequest parse_target_request(const std::string& target, const std::optional<std::string>& change);

// What the level-change options ask of the rest of the command line: a noise
// change needs the noise included, and only one question is asked at a time.
void check_level_change_options(const std::optional<SweepRequest>& sweep,
                                const std::optional<TargetRequest>& target, const RunSettings& settings);

}  // namespace korax
