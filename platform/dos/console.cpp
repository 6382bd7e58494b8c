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
    Dos::Registers r{0x0F00, 0, 0, 0};
    Dos::video(r);
    currentMode = static_cast<uint8_t>(r.ax & 0x7F);
    screenColumns = static_cast<uint8_t>(r.ax >> 8);
    page = static_cast<uint8_t>(r.bx >> 8);
    videoSegment = currentMode == 7 ? 0xB000 : 0xB800;
    pageStart = Dos::peekWord(Dos::biosDataSegment, 0x4E);
}

uint16_t cellOffset(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(pageStart + (row * screenColumns + column) * 2);
}

void setCursor(uint8_t column, uint8_t row) {
    Dos::Registers r{0x0200, static_cast<uint16_t>(page << 8), 0, static_cast<uint16_t>(row << 8 | column)};
    Dos::video(r);
}

// Function 03h gives the cursor, function 08h the cell under it.
FoundScreen foundScreen() {
    FoundScreen found;
    found.mode = currentMode;
    Dos::Registers r{0x0300, static_cast<uint16_t>(page << 8), 0, 0};
    Dos::video(r);
    found.column = static_cast<uint8_t>(r.dx);
    found.row = static_cast<uint8_t>(r.dx >> 8);
    r = Dos::Registers{0x0800, static_cast<uint16_t>(page << 8), 0, 0};
    Dos::video(r);
    found.attribute = static_cast<uint8_t>(r.ax >> 8);
    return found;
}

void setCursorShape(uint16_t shape) {
    Dos::Registers r{0x0100, 0, shape, 0};
    Dos::video(r);
}

void setMode3() {
    Dos::Registers r{0x0003, 0, 0, 0};
    Dos::video(r);
    setCursorShape(0x0607);
    takeLayout();
}

void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    uint16_t offset = cellOffset(column, row);
    for (uint8_t i = 0; i < count; ++i, offset += 2)
        Dos::pokeWord(videoSegment, offset, static_cast<uint16_t>(attribute << 8 | characters[i]));
}

void scrollUp(uint8_t attribute) {
    Dos::Registers r{0x0601, static_cast<uint16_t>(attribute << 8), 0x0000, 0x184F};
    Dos::video(r);
}

// The teletype output of BEL beeps and leaves the cursor where it is.
void beep() {
    Dos::Registers r{0x0E07, static_cast<uint16_t>(page << 8), 0, 0};
    Dos::video(r);
}

// Video memory is the screen: what was written is visible already.
void present() {}

// After Ctrl-Break the BIOS has left the key word 0000h in the buffer, so
// a read that was waiting returns at once.
uint16_t readKey() {
    if (breakFlag)
        return 0;
    uint16_t ax = 0x0000;
    Dos::keyboard(ax);
    return ax;
}

bool breakRaised() { return breakFlag != 0; }

void discardKeys() {
    for (;;) {
        uint16_t ax = 0x0100;
        if (!Dos::keyboard(ax))
            return;
        ax = 0x0000;
        Dos::keyboard(ax);
    }
}

uint16_t equipmentFlags() {
    uint16_t ax;
    asm volatile("int $0x11" : "=a"(ax));
    return ax;
}

}  // namespace

namespace Dos {

void startConsole() { takeLayout(); }

const ConsoleDevice& consoleDevice() {
    static const ConsoleDevice device = {
        foundScreen, setMode3, putCells, scrollUp, setCursor,
        setCursorShape, beep, present, readKey, breakRaised, discardKeys, equipmentFlags,
    };
    return device;
}

}  // namespace Dos
