// The console device on the controlling terminal (/dev/tty), so that the
// screen and the keys work even when standard input or output is redirected.
#pragma once

#include <string>

#include "platform/platform.h"

namespace Posix {

// Opens the terminal, takes its modes (raw, no echo) and the signals that
// stand for Ctrl-Break. On failure, false with the reason in `problem`,
// and nothing changed.
bool openTerminal(std::string& problem);

// The device; valid after a successful open().
const ConsoleDevice& consoleDevice();

// Hands the terminal back as it was found: pending output written, the
// cursor where the program left it and shown, attributes reset, terminal
// modes restored. Safe to call more than once.
void restoreTerminal();

}  // namespace Posix
