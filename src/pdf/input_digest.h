// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inputs' digests as the report's footer shows them. The digests themselves
// come from the reader, taken from the bytes as it read them (model/input_digest.h).

#include <string>

#include "model/input_digest.h"

namespace korax {

// The footer's short form: the first 12 hex digits of the digest of all inputs.
std::string short_digest(const InputDigest& digest);

}  // namespace korax
