// SPDX-License-Identifier: MIT
// What the console's tests read of it and the program never asks: kept out
// of text_console.h so that nothing in the program can come to rely on it.
#pragma once

#include <cstdint>

namespace TextConsole {

// Where the console's own cursor stands, 1-based, as moveCursor counts.
uint8_t cursorColumn();
uint8_t cursorRow();

}  // namespace TextConsole
