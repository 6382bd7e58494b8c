// A read-only PEL.CFG held in memory, handed out in chunks of a chosen size
// so that line ends on block edges are exercised too.
#pragma once

#include <cstdint>
#include <string>

#include "colours/colour_scheme.h"
#include "platform/platform.h"

namespace MemoryFiles {

const FileServices& services(const std::string& bytes, uint16_t chunk = 512);

// The scheme that loading these bytes gives, starting from the defaults.
ColourScheme load(const std::string& bytes, uint16_t chunk = 512);

// True once every handle that was opened has been closed again.
bool allClosed();

}  // namespace MemoryFiles
