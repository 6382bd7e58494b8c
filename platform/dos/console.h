// SPDX-License-Identifier: MIT
// The ConsoleDevice of the DOS build: BIOS video and keyboard services and
// text video memory.
#pragma once

#include "platform/platform.h"

namespace Dos {

// Takes the video mode, page and layout as the program finds them.
void startConsole();

// The cursor in its visible shape, where it is.
void showCursor();

const ConsoleDevice& consoleDevice();

}  // namespace Dos
