// SPDX-License-Identifier: MIT
// Files in the current directory, over the Windows API.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace Windows {

const FileServices& fileServices();

// Why the last save failed: a Windows error code, or words of its own
// where no call failed (error 0). false when no save failed.
bool saveFailure(uint32_t& error, const char*& words);

}  // namespace Windows
