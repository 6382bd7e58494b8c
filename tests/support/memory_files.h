// SPDX-License-Identifier: MIT
// Loading PEL.CFG's bytes through the in-memory file services.
#pragma once

#include <cstdint>
#include <string>

#include "colours/colour_scheme.h"

namespace MemoryFiles {

// The scheme that loading these bytes gives, starting from the defaults.
Colours::ColourScheme load(const std::string& bytes, uint16_t chunk = 512);

}  // namespace MemoryFiles
