// Runs the whole program on the in-memory console, in the current directory.
#pragma once

#include <cstdint>

#include "platform/memory/memory_console.h"
#include "tests/support/scenario.h"

namespace memoryrun {

struct Result {
    int exitCode;   // -1: the program was waiting for a key when the keys ran out
    scenario::Screen screen;
    uint8_t cursorColumn, cursorRow;   // 1-based
    uint16_t cursorShape;
    bool cursorVisible() const { return (cursorShape & 0x2000) == 0; }
};

// Sets the in-memory console up as the scenario starts (mode, equipment,
// found screen and cursor, keys) and runs the program to its end.
Result run(const scenario::Scenario& s);

// The same for a setup that a test makes itself on MemoryConsole::state()
// after MemoryConsole::reset().
Result runPrepared();

}  // namespace memoryrun
