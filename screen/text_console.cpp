#include "screen/text_console.h"

#include "platform/platform.h"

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

void placeCursor(uint8_t newColumn, uint8_t newRow) {
    column = newColumn;
    row = newRow;
    device->setCursor(column, row);
}

void lineFeed() {
    if (row == rows - 1)
        device->scrollUp(textAttribute);
    else
        ++row;
}

void putByte(uint8_t byte) {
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
    case 7:
        device->beep();
        return;
    default:
        device->putCell(column, row, byte, textAttribute);
        if (++column == columns) {
            column = 0;
            lineFeed();
        }
        break;
    }
    device->setCursor(column, row);
}

void writeBytes(const char* text);

// Ctrl-Break is acted on only here, after a key read or a write, so that it
// never cuts an operation in half.
void checkBreak() {
    if (!device->breakRaised())
        return;
    device->discardKeys();
    putByte('^');
    putByte('C');
    putByte(13);
    putByte(10);
    device->present();
    endRunWith(255);
}

void writeBytes(const char* text) {
    // Texts are at most 255 characters; a longer one is cut there.
    for (uint16_t i = 0; i < 255 && text[i] != '\0'; ++i)
        putByte(static_cast<uint8_t>(text[i]));
}

void fillFromCursor(uint16_t count) {
    uint8_t c = column, r = row;
    for (uint16_t i = 0; i < count; ++i) {
        device->putCell(c, r, ' ', textAttribute);
        if (++c == columns) {
            c = 0;
            ++r;
        }
    }
}

}  // namespace

void initialise(const ConsoleDevice& consoleDevice, void (*endRun)(uint8_t code)) {
    device = &consoleDevice;
    endRunWith = endRun;
    scanCodePending = false;
    const uint8_t mode = device->videoMode();
    if (mode > 3 && mode != 7)
        device->setMode3();
    device->cursorPosition(&column, &row);
    startAttribute = device->attributeAt(column, row) & 0x7F;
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
    device->setCursor(column, row);
    device->present();
}

void clearToEndOfLine() {
    fillFromCursor(columns - column);
    device->present();
}

void moveCursor(uint8_t newColumn, uint8_t newRow) {
    if (newColumn < 1 || newColumn > columns || newRow < 1 || newRow > rows)
        return;
    placeCursor(newColumn - 1, newRow - 1);
    device->present();
}

void writeText(const char* text) {
    writeBytes(text);
    device->present();
    checkBreak();
}

void writeText(char character) {
    putByte(static_cast<uint8_t>(character));
    device->present();
    checkBreak();
}

void writeLine(const char* text) {
    writeBytes(text);
    putByte(13);
    putByte(10);
    device->present();
    checkBreak();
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
    checkBreak();
    return key;
}

uint8_t cursorColumn() { return static_cast<uint8_t>(column + 1); }
uint8_t cursorRow() { return static_cast<uint8_t>(row + 1); }

}  // namespace TextConsole
