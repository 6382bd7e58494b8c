// SPDX-License-Identifier: MIT
// Loading PEL.CFG's bytes through the in-memory file services.
#pragma once

#include <cstdint>
#include <string>

#include "colours/colour_scheme.h"

namespace MemoryFiles {

// The colour file's way to end the run, for tests that never expect it to:
// a failed save there stops the test program with the code.
[[noreturn]] void unexpectedEnd(uint8_t code);

// The scheme that loading these bytes gives, starting from the defaults.
Colours::ColourScheme load(const std::string& bytes, uint16_t chunk = 512);

}  // namespace MemoryFiles
