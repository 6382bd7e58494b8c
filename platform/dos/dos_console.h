// The ConsoleDevice of the DOS build: BIOS video and keyboard services and
// text video memory.
#pragma once

#include "platform/platform.h"

namespace DosConsole {

// Takes the video mode, page and layout as the program finds them.
void start();

extern const ConsoleDevice device;

}  // namespace DosConsole
