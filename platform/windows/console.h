// SPDX-License-Identifier: MIT
// The console device on the Windows console (CONIN$ and CONOUT$, so that the
// screen and the keys work even when standard input or output is redirected).
#pragma once

#include <string>

#include "platform/platform.h"

namespace Windows {

// Opens the console and takes its modes. On failure, false with the reason
// in `problem`, and nothing changed.
bool openConsole(std::string& problem);

// The device; valid after a successful openConsole().
const ConsoleDevice& consoleDevice();

// Ctrl-C or Ctrl-Break: raises the break flag and wakes a waiting readKey.
// Safe on any thread.
void raiseBreak();

// Leaves what the program drew on the screen, adds `line` below it (on row
// 25, or on row 23, which the program leaves empty, in a window of 24
// rows) and waits for a key, Ctrl-C, Ctrl-Break or the window closing.
void holdScreen(const char* line);

// Hands the console back as it was found: the last screen written, the
// cursor where the program left it and shown, modes and code page restored.
// Runs once; later calls do nothing.
void restoreConsole();

}  // namespace Windows
