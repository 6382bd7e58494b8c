// SPDX-License-Identifier: MIT
// A read-only PEL.CFG held in memory, handed out in chunks of a chosen size
// so that line ends on block edges are exercised too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace Memory {

// Every open reads these bytes from the start; nothing can be saved.
const FileServices& fileServices(const std::string& bytes, uint16_t chunk = 512);

// True once every handle that was opened has been closed again.
bool allFilesClosed();

}  // namespace Memory
