// SPDX-License-Identifier: MIT
// The console device on the controlling terminal (/dev/tty), so that the
// screen and the keys work even when standard input or output is redirected.
#pragma once

#include <string>

#include "platform/platform.h"

namespace Posix {

// Opens the terminal: the signals that stand for Ctrl-Break (every one that
// would end the process), for a suspend and for a resize are caught, the
// terminfo entry is read, and only then are the terminal's modes taken
// (raw, no echo; its signal keys keep their signals). On failure, false
// with the reason in `problem`, and the terminal as it was.
bool openTerminal(std::string& problem);

// The device; valid after a successful openTerminal().
const ConsoleDevice& consoleDevice();

// Hands the terminal back as it was found: pending output written (after a
// break, a terminal that takes none is waited for only a moment), attributes
// reset, the cursor shown, terminal modes restored. Safe to call more than
// once.
void restoreTerminal();

}  // namespace Posix
