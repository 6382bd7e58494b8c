// SPDX-License-Identifier: MIT
// A terminal emulator (libvterm) that the tests read back as PC text cells:
// each cell's glyph as its code page 437 byte and its colours as a PC
// attribute, so a test can compare it with the picture the program meant.
#pragma once

#include <cstdint>
#include <string>

struct VTerm;
struct VTermScreen;

class VtermScreen {
public:
    VtermScreen(int rows = 25, int columns = 80);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(const std::string& bytes);
    // The terminal window changed size, as a user drags it.
    void resize(int rows, int columns);

    struct Cell {
        uint8_t character = ' ';
        uint8_t attribute = 0x07;
        // Why this cell has no PC equivalent ("" when it has one): a glyph
        // outside code page 437, the terminal's default colours, bold...
        std::string problem;
    };
    // With defaultIsGrey the terminal's default colours count as light grey
    // on black: what line-mode output looks like on a PC. With
    // brightBackground a background of 8-15 is attribute bit 7, as the
    // Windows console shows that bit, where elsewhere it is blink.
    Cell cell(int row, int column, bool defaultIsGrey = false, bool brightBackground = false) const;

    // 0-based.
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return visible; }

private:
    VTerm* terminal;
    VTermScreen* screen;
    bool visible = true;
};
