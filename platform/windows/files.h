// SPDX-License-Identifier: MIT
// Files in the current directory, over the Windows API.
#pragma once

#include "platform/platform.h"

namespace Windows {

const FileServices& fileServices();

}  // namespace Windows
