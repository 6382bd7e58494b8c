// The 80x25 cell picture to terminal bytes.
//
// Pure: the encoder keeps what the terminal shows and appends to a string
// only what it takes to make the terminal show a new picture: the cells
// that look different, each run in its cheapest form (glyphs, a repeat, an
// erase), with the shortest cursor moves and attribute changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/glyphs.h"

namespace ScreenEncoding {

constexpr int columns = 80;
constexpr int rows = 25;

// What the program wants shown: cells, cursor (0-based) and whether it shows.
struct Frame {
    Cell cells[rows][columns];
    uint8_t cursorColumn = 0, cursorRow = 0;
    bool cursorVisible = true;
};

// How colours are named to the terminal: the sixteen ANSI colours (which
// the terminal's own palette shows), the nearest of the 256-colour palette,
// or the exact CGA colours in 24 bits.
enum class ColourMode { Sixteen, Indexed256, TrueColour };

struct Style {
    ColourMode colours = ColourMode::Sixteen;
    Glyphs::Set glyphs = Glyphs::Set::Utf8;
    // The terminal repeats the last glyph on ESC [ n b (terminfo's rep).
    bool repeat = false;
    // The terminal erases in the current background (terminfo's bce); else
    // erased cells take its default colours, and blanks are written as spaces.
    bool backColourErase = true;
};

// The entry of the 256-colour palette (16-255) nearest to a CGA colour.
int nearestPaletteIndex(int cgaColour);

// The SGR sequence that takes the terminal from attribute `from` to `to`;
// with fromKnown false the terminal's attributes are unknown and all of them
// are set. Appends nothing when from and to are the same.
void appendAttributeChange(std::string& out, bool fromKnown, uint8_t from, uint8_t to, ColourMode colours);

// The shortest sequence (CR, LF, BS, CUU/CUD/CUF/CUB, CHA, VPA or CUP, or
// two of them) that moves a cursor at (fromColumn, fromRow) to (toColumn,
// toRow); fromKnown false when its place is unknown. With pendingWrap the
// last column has just been written: terminals differ in what a relative
// move does then, but all take CR and absolute moves.
void appendCursorMove(std::string& out, bool fromKnown, int fromColumn, int fromRow, int toColumn, int toRow,
                      bool pendingWrap = false);
// The same within the line the cursor is on, for output that does not know
// which row that is.
void appendColumnMove(std::string& out, int fromColumn, int toColumn, bool pendingWrap = false);

class Encoder {
public:
    explicit Encoder(Style style) : style(style), glyphs(Glyphs::spellings(style.glyphs)) {}
    // The terminal's content is unknown: the next encode clears it and
    // draws every cell.
    void invalidate();
    // The terminal's size in cells, 0 where it is not known (taken as
    // 80x25). A 24-row terminal is never drawn on below its last row; on a
    // terminal larger than the picture, the cells outside it keep the
    // terminal's own colours, so that only an erase in those colours may
    // reach them. A change that matters invalidates.
    void setWindow(int columns, int rows);
    // Appends the bytes that make the terminal show `target`; nothing when
    // it shows it already. Only rows firstRow to lastRow are compared: the
    // caller vouches that no other row changed since the last encode.
    void encode(const Frame& target, std::string& out, int firstRow = 0, int lastRow = rows - 1);
    // Appends what hands the terminal back: attributes reset, the cursor
    // shown at the start of the row below row 24, wherever the frame had
    // it, so that whatever the shell writes next comes below the screen.
    // With lastRowFree (nothing of the picture shows on row 25) that row is
    // erased in the terminal's own colours, for the shell's line.
    void leave(std::string& out, bool lastRowFree);

private:
    void clear(const Frame& target, std::string& out);
    void encodeRow(const Frame& target, int row, std::string& out);
    void eraseBlanks(const Frame& target, int row, int column, std::string& out);
    void writeGlyphs(const Frame& target, int row, int column, std::string& out);
    void moveTo(const Frame& target, int column, int row, std::string& out);
    void setAttribute(uint8_t wanted, std::string& out);
    void setBlankAttribute(const Frame& target, int row, int column, std::string& out);
    void writeCell(const Cell& cell, std::string& out);
    void repeatCell(const Cell& cell, int row, int first, int last, std::string& out);
    // The terminal shows this cell as `cell` would look.
    bool shows(int row, int column, const Cell& cell) const {
        return !plain[row][column] && shown[row][column].looksLike(cell);
    }

    Style style;
    const Glyphs::Spelling* glyphs;
    int shownRows = rows;
    bool largerWindow = false, widerWindow = false;
    bool contentKnown = false;
    Cell shown[rows][columns];
    // In the terminal's default colours, which no cell of a picture has.
    bool plain[rows][columns] = {};
    // Where the terminal's cursor is.
    bool cursorKnown = false;
    int cursorColumn = 0, cursorRow = 0;
    bool pendingWrap = false;   // at column 80, just written
    bool attributeKnown = false;
    uint8_t attribute = 0;
    bool visibilityKnown = false;
    bool cursorShown = true;
};

}  // namespace ScreenEncoding
