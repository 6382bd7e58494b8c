// SPDX-License-Identifier: MIT
#include "screen/text_console.h"

#include "platform/platform.h"
#include "screen/text_console_test_hooks.h"

namespace TextConsole {

uint8_t textAttribute;

namespace {

constexpr uint8_t columns = 80;
constexpr uint8_t rows = 25;

const ConsoleDevice* device;
void (*endRunWith)(uint8_t code);
uint8_t startAttribute;
uint8_t column;   // 0-based from here on
uint8_t row;
bool scanCodePending;
uint8_t pendingScanCode;

void lineFeed() {
    if (row == rows - 1)
        device->scrollUp(textAttribute);
    else
        ++row;
}

bool isControl(uint8_t byte) { return byte == 13 || byte == 10 || byte == 8 || byte == 7; }

void control(uint8_t byte) {
    switch (byte) {
    case 13:
        column = 0;
        break;
    case 10:
        lineFeed();
        break;
    case 8:
        if (column > 0)
            --column;
        break;
    default:
        device->beep();
        break;
    }
}

// Printable bytes, at most to the end of the row, as one run of cells.
void putRun(const uint8_t* bytes, uint8_t count) {
    device->putCells(column, row, bytes, count, textAttribute);
    column = static_cast<uint8_t>(column + count);
    if (column == columns) {
        column = 0;
        lineFeed();
    }
}

void putByte(uint8_t byte) {
    if (isControl(byte))
        control(byte);
    else
        putRun(&byte, 1);
}

// The hardware cursor is placed once, when the operation is done: cells
// carry their own positions, and only the end of an operation is seen.
void finishOperation() {
    device->setCursorCell(column, row);
    device->present();
}

void writeBytes(const char* text) {
    // Texts are at most 255 characters; a longer one is cut there.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    uint16_t i = 0;
    while (i < 255 && bytes[i] != 0) {
        if (isControl(bytes[i])) {
            control(bytes[i++]);
            continue;
        }
        const uint16_t start = i;
        while (i < 255 && bytes[i] != 0 && !isControl(bytes[i]) && column + (i - start) < columns)
            ++i;
        putRun(bytes + start, static_cast<uint8_t>(i - start));
    }
}

const uint8_t spaces[columns + 1] =
    "                                                                                ";

// Spaces in the current attribute from the cursor on, row by row; the
// cursor stays where it is.
void fillFromCursor(uint16_t count) {
    uint8_t c = column, r = row;
    while (count > 0 && r < rows) {
        const uint8_t run = static_cast<uint8_t>(count < columns - c ? count : columns - c);
        device->putCells(c, r, spaces, run, textAttribute);
        count = static_cast<uint16_t>(count - run);
        c = 0;
        ++r;
    }
}

}  // namespace

// Ctrl-Break is acted on only here, after a key read or a write, so that it
// never cuts an operation in half.
void actOnBreak() {
    if (!device->breakRaised())
        return;
    device->discardKeys();
    writeBytes("^C\r\n");
    finishOperation();
    endRunWith(255);
}

void initialise(const ConsoleDevice& consoleDevice, void (*endRun)(uint8_t code)) {
    device = &consoleDevice;
    endRunWith = endRun;
    scanCodePending = false;
    const FoundScreen found = device->foundScreen();
    column = found.column;
    row = found.row;
    startAttribute = found.attribute & 0x7F;
    if (found.mode > 3 && found.mode != 7) {
        device->setMode3();
        column = 0;
        row = 0;
        startAttribute = 0x07;
    }
    textAttribute = startAttribute;
}

void setTextMode80x25() {
    device->setMode3();
    column = 0;
    row = 0;
    textAttribute = startAttribute;
    device->present();
}

void setTextColour(uint8_t colour) {
    textAttribute = static_cast<uint8_t>((textAttribute & 0x70) | (colour & 0x0F) | (colour >= 16 ? 0x80 : 0));
}

void setTextBackground(uint8_t colour) {
    textAttribute = static_cast<uint8_t>((textAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void clearScreen() {
    column = 0;
    row = 0;
    fillFromCursor(columns * rows);
    finishOperation();
}

void clearToEndOfLine() {
    fillFromCursor(columns - column);
    finishOperation();
}

void moveCursor(uint8_t newColumn, uint8_t newRow) {
    if (newColumn < 1 || newColumn > columns || newRow < 1 || newRow > rows)
        return;
    column = newColumn - 1;
    row = newRow - 1;
    finishOperation();
}

void putText(const char* text) {
    writeBytes(text);
    finishOperation();
}

void writeText(const char* text) {
    putText(text);
    actOnBreak();
}

void writeText(char character) {
    putByte(static_cast<uint8_t>(character));
    finishOperation();
    actOnBreak();
}

void writeLine(const char* text) {
    writeBytes(text);
    writeBytes("\r\n");
    finishOperation();
    actOnBreak();
}

uint8_t readKey() {
    uint8_t key;
    if (scanCodePending) {
        scanCodePending = false;
        key = pendingScanCode;
    } else {
        const uint16_t word = device->readKey();
        key = static_cast<uint8_t>(word & 0xFF);
        if (key == 0) {
            scanCodePending = true;
            pendingScanCode = static_cast<uint8_t>(word >> 8);
        }
    }
    actOnBreak();
    return key;
}

// The tests' hooks; the program never calls them, and its DOS link drops them.
uint8_t cursorColumn() { return static_cast<uint8_t>(column + 1); }
uint8_t cursorRow() { return static_cast<uint8_t>(row + 1); }

}  // namespace TextConsole
