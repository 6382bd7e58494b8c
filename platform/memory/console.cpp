// SPDX-License-Identifier: MIT
#include "platform/memory/console.h"

namespace Memory {

namespace {

State theState;

void fill(uint8_t attribute) {
    for (auto& row : theState.cells)
        for (auto& cell : row)
            cell = Cell{' ', attribute};
}

FoundScreen foundScreen() {
    return FoundScreen{theState.mode, theState.cursorColumn, theState.cursorRow,
                       theState.cells[theState.cursorRow][theState.cursorColumn].attribute};
}

void setMode3() {
    theState.mode = 3;
    fill(0x07);
    theState.cursorColumn = 0;
    theState.cursorRow = 0;
    theState.cursorShape = 0x0607;
}

void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    for (uint8_t i = 0; i < count && column + i < 80 && row < 25; ++i)
        theState.cells[row][column + i] = Cell{characters[i], attribute};
}

void scrollUp(uint8_t attribute) {
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c)
            theState.cells[r][c] = theState.cells[r + 1][c];
    for (auto& cell : theState.cells[24])
        cell = Cell{' ', attribute};
}

void setCursorCell(uint8_t column, uint8_t row) {
    theState.cursorColumn = column;
    theState.cursorRow = row;
}

void setCursorShape(uint16_t shape) { theState.cursorShape = shape; }
void beep() { ++theState.beeps; }
void present() { ++theState.presents; }

uint16_t readKey() {
    if (theState.nextKey == theState.keyCount) {
        if (theState.outOfKeys)
            theState.outOfKeys();
        // With no one to end the run, Ctrl-Break ends it rather than a hang.
        theState.breakFlag = true;
        return 0;
    }
    const ScriptedKey key = theState.keys[theState.nextKey++];
    if (key.ctrlBreak) {
        // As the BIOS does: the buffer is emptied, a zero word stored.
        theState.breakFlag = true;
        return 0;
    }
    return key.word;
}

bool breakRaised() { return theState.breakFlag; }
void discardKeys() { theState.nextKey = theState.keyCount; }
uint16_t equipmentFlags() { return theState.equipment; }

const ConsoleDevice theDevice = {
    foundScreen, setMode3, putCells, scrollUp, setCursorCell, setCursorShape,
    beep,      present,        readKey,     breakRaised, discardKeys, equipmentFlags,
};

}  // namespace

void reset() {
    theState = State{};
    fill(0x07);
}

State& state() { return theState; }

void pushKey(uint16_t word) {
    if (theState.keyCount < sizeof theState.keys / sizeof theState.keys[0])
        theState.keys[theState.keyCount++] = ScriptedKey{word, false};
}

void pushBreak() {
    if (theState.keyCount < sizeof theState.keys / sizeof theState.keys[0])
        theState.keys[theState.keyCount++] = ScriptedKey{0, true};
}

const ConsoleDevice& consoleDevice() { return theDevice; }

}  // namespace Memory
