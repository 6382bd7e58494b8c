// An 80x25 console in memory, so the whole program runs headless in tests:
// cells, cursor and its shape, video mode, a scripted key queue and a
// settable equipment word.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace Memory {

// What happens when the program asks for a key: a key word, or Ctrl-Break.
struct ScriptedKey {
    uint16_t word;
    bool ctrlBreak;
};

struct State {
    uint8_t mode = 3;
    Cell cells[25][80];
    uint8_t cursorColumn = 0, cursorRow = 0;
    uint16_t cursorShape = 0x0607;
    uint16_t equipment = 0x0020;
    bool breakFlag = false;
    unsigned beeps = 0;
    unsigned presents = 0;
    ScriptedKey keys[4096];
    unsigned keyCount = 0;
    unsigned nextKey = 0;
    // Called when the program waits for a key and the script has none left.
    void (*outOfKeys)() = nullptr;
};

// Blank screen on 0x07, mode 3, cursor (0, 0), no keys.
void reset();
State& state();
void pushKey(uint16_t word);
void pushBreak();
const ConsoleDevice& consoleDevice();

// (main.cpp) Runs the whole program on the console as it is now, with these
// files, to its end: the exit code, or -1 when the program waited for a key
// after the last one of the script.
int runProgram(const FileServices& files);

}  // namespace Memory
