// Files in the current directory, for the terminal build and the tests.
#pragma once

#include "platform/platform.h"

namespace Posix {

const FileServices& fileServices();

}  // namespace Posix
