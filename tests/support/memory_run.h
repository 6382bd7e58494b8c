// SPDX-License-Identifier: MIT
// Runs the whole program on the in-memory console, in the current directory.
#pragma once

#include <cstdint>

#include "platform/memory/console.h"
#include "tests/support/scenario.h"

namespace MemoryRun {

struct Result {
    int exitCode;   // -1: the program was waiting for a key when the keys ran out
    Scenarios::Screen screen;
    uint8_t cursorColumn, cursorRow;   // 1-based
    uint16_t cursorShape;
    bool cursorVisible() const { return (cursorShape & 0x2000) == 0; }
};

// Sets the in-memory console up as the scenario starts (mode, equipment,
// found screen and cursor, keys) and runs the program to its end, over the
// terminal build's files or the ones given.
Result run(const Scenarios::Scenario& s, const FileServices* files = nullptr);

// The same for a setup that a test makes itself on Memory::state()
// after Memory::reset().
Result runPrepared(const FileServices* files = nullptr);

}  // namespace MemoryRun
