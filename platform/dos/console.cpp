// SPDX-License-Identifier: MIT
// The screen and the keyboard of a PC: the video BIOS for the mode and the
// cursor, text video memory for the cells, INT 16h for keys.
#include "platform/dos/console.h"

#include "platform/dos/dos_calls.h"

extern "C" {
// Raised by breakHandler (INT 1Bh).
volatile uint8_t breakFlag;
}

namespace {

// Where the cells of the visible page lie, taken from the BIOS whenever
// the mode may have changed.
uint16_t videoSegment;
uint16_t pageStart;
uint8_t page;
uint8_t screenColumns;
uint8_t currentMode;



void takeLayout() {
    Dos::Registers r;
    r.x.ax = 0x0F00;
    Dos::interrupt<0x10>(r);
    currentMode = static_cast<uint8_t>(r.x.ax & 0x7F);
    screenColumns = static_cast<uint8_t>(r.x.ax >> 8);
    page = static_cast<uint8_t>(r.x.bx >> 8);
    videoSegment = currentMode == 7 ? 0xB000 : 0xB800;
    pageStart = Dos::peekWord(Dos::biosDataSegment, 0x4E);
}

uint16_t cellOffset(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(pageStart + (row * screenColumns + column) * 2);
}

void setCursorCell(uint8_t column, uint8_t row) {
    Dos::Registers r;
    r.x.ax = 0x0200;
    r.x.bx = static_cast<uint16_t>(page << 8);
    r.x.dx = static_cast<uint16_t>(row << 8 | column);
    Dos::interrupt<0x10>(r);
}

// Function 03h gives the cursor, function 08h the cell under it.
FoundScreen foundScreen() {
    FoundScreen found;
    found.mode = currentMode;
    Dos::Registers r;
    r.x.ax = 0x0300;
    r.x.bx = static_cast<uint16_t>(page << 8);
    Dos::interrupt<0x10>(r);
    found.column = static_cast<uint8_t>(r.x.dx);
    found.row = static_cast<uint8_t>(r.x.dx >> 8);
    r.x.ax = 0x0800;
    r.x.bx = static_cast<uint16_t>(page << 8);
    Dos::interrupt<0x10>(r);
    found.attribute = static_cast<uint8_t>(r.x.ax >> 8);
    return found;
}

// The visible shape the program asks for is that of an 8-line colour cell;
// on the 14-line cell of mode 7 it would be a line through the middle, so
// there the BIOS's own monochrome shape, lines 11-12, stands for it.
constexpr uint16_t visibleShape = 0x0607;
constexpr uint16_t monochromeVisibleShape = 0x0B0C;

void setCursorShape(uint16_t shape) {
    if (currentMode == 7 && shape == visibleShape)
        shape = monochromeVisibleShape;
    Dos::Registers r;
    r.x.ax = 0x0100;
    r.x.cx = shape;
    Dos::interrupt<0x10>(r);
}

void setMode3() {
    Dos::Registers r;
    r.x.ax = 0x0003;
    Dos::interrupt<0x10>(r);
    takeLayout();   // first: the shape depends on the mode that came of it
    setCursorShape(visibleShape);
}

void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    uint16_t offset = cellOffset(column, row);
    for (uint8_t i = 0; i < count; ++i, offset += 2)
        Dos::pokeWord(videoSegment, offset, static_cast<uint16_t>(attribute << 8 | characters[i]));
}

void scrollUp(uint8_t attribute) {
    Dos::Registers r;
    r.x.ax = 0x0601;
    r.x.bx = static_cast<uint16_t>(attribute << 8);
    r.x.cx = 0x0000;
    r.x.dx = 0x184F;
    Dos::interrupt<0x10>(r);
}

// The teletype output of BEL beeps and leaves the cursor where it is.
void beep() {
    Dos::Registers r;
    r.x.ax = 0x0E07;
    r.x.bx = static_cast<uint16_t>(page << 8);
    Dos::interrupt<0x10>(r);
}

// Video memory is the screen: what was written is visible already.
void present() {}

// After Ctrl-Break the BIOS has left the key word 0000h in the buffer, so
// a read that was waiting returns at once.
uint16_t readKey() {
    if (breakFlag)
        return 0;
    Dos::Registers r;
    r.x.ax = 0x0000;
    Dos::interrupt<0x16>(r);
    return r.x.ax;
}

bool breakRaised() { return breakFlag != 0; }

void discardKeys() {
    Dos::Registers r;
    for (;;) {
        r.x.ax = 0x0100;   // ZF: no key waiting
        Dos::interrupt<0x16>(r);
        if (r.x.flags & Dos::zeroFlag)
            return;
        r.x.ax = 0x0000;
        Dos::interrupt<0x16>(r);
    }
}

uint16_t equipmentFlags() {
    Dos::Registers r;
    Dos::interrupt<0x11>(r);
    return r.x.ax;
}

}  // namespace

namespace Dos {

void startConsole() { takeLayout(); }

void showCursor() { setCursorShape(visibleShape); }

const ConsoleDevice& consoleDevice() {
    static const ConsoleDevice device = {
        foundScreen, setMode3, putCells, scrollUp, setCursorCell,
        setCursorShape, beep, present, readKey, breakRaised, discardKeys, equipmentFlags,
    };
    return device;
}

}  // namespace Dos
