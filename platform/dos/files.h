// SPDX-License-Identifier: MIT
// The FileServices of the DOS build: INT 21h handle calls in the current
// directory.
#pragma once

#include "platform/platform.h"

namespace Dos {

const FileServices& fileServices();

}  // namespace Dos
