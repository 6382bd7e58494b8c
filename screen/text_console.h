// SPDX-License-Identifier: MIT
// The PC text console in 80x25 colour text mode: a current attribute,
// positioned output with the BIOS teletype rules, clearing, and keys.
// Positions are 1-based (column, row); the device beneath counts its cells
// from 0. Every rule lives here; the device only stores cells and shows them.
#pragma once

#include <cstdint>

struct ConsoleDevice;

namespace TextConsole {

// The attribute that written characters and cleared cells take: bits 0-3
// foreground, 4-6 background, 7 blink.
extern uint8_t textAttribute;

// Takes over the screen as found. Only a mode above 3 other than 7 is
// switched to mode 3: the program must not clear a screen it may only
// print a message on (the monochrome path).
void initialise(const ConsoleDevice& device, void (*endRun)(uint8_t code));

void setTextMode80x25();
void setTextColour(uint8_t colour);
void setTextBackground(uint8_t colour);
void clearScreen();
void clearToEndOfLine();
// 1-based: column 1-80, row 1-25. A position outside that does nothing:
// the cursor stays where it was, and the device hears nothing of it.
void moveCursor(uint8_t column, uint8_t row);
void writeText(const char* text);
void writeText(char character);
void writeLine(const char* text);
uint8_t readKey();

// Ctrl-Break is acted on after every write and key read: "^C", a line
// break, and the run ends with exit code 255. For a display that must be
// whole first, putText writes without that, and actOnBreak does it after.
void putText(const char* text);
void actOnBreak();

}  // namespace TextConsole
