// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_screen.h"

#include <cstdio>

namespace TerminalScreen {

using ScreenEncoding::columns;
using ScreenEncoding::Frame;
using ScreenEncoding::rows;

namespace {

constexpr uint8_t lineModeAttribute = 0x07;
constexpr uint8_t lineModeRow = rows - 1;

bool inside(uint8_t column, uint8_t row) { return column < columns && row < rows; }

}  // namespace

Frame Screen::startFrame() {
    Frame frame;
    frame.cursorColumn = 0;
    frame.cursorRow = lineModeRow;
    return frame;
}

FoundScreen Screen::foundScreen() const {
    const uint8_t column = picture.cursorColumn, row = picture.cursorRow;
    const uint8_t attribute = full && inside(column, row) ? picture.cells[row][column].attribute : lineModeAttribute;
    return FoundScreen{3, column, row, attribute};
}

void Screen::rowChanged(int row) {
    if (changedFirstRow > changedLastRow) {
        changedFirstRow = changedLastRow = row;
    } else {
        if (row < changedFirstRow) changedFirstRow = row;
        if (row > changedLastRow) changedLastRow = row;
    }
}

void Screen::allChanged() {
    changedFirstRow = 0;
    changedLastRow = rows - 1;
    cursorChanged = true;
}

void Screen::setMode3() {
    if (!full) {
        full = true;
        encoder.invalidate();
    }
    picture = Frame();
    allChanged();
}

// Line mode knows only the terminal's column, and moves within the line.
// Past the last column some terminals hold a pending wrap.
void Screen::moveInLine(int column) {
    ScreenEncoding::appendColumnMove(lineOutput, lineColumn >= columns ? columns - 1 : lineColumn, column,
                                     lineColumn >= columns);
    lineColumn = column;
}

void Screen::putCell(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute) {
    if (!inside(column, row))
        return;
    const Cell cell{character, attribute};
    if (picture.cells[row][column] != cell) {
        picture.cells[row][column] = cell;
        rowChanged(row);
    }
    if (full)
        return;
    // Plain text in the terminal's own colours, as any line-mode program writes.
    moveInLine(column);
    Glyphs::append(lineOutput, character, style.glyphs);
    ++lineColumn;
}

void Screen::putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count,
                              uint8_t attribute) {
    if (!full) {
        for (uint8_t i = 0; i < count; ++i)
            putCell(static_cast<uint8_t>(column + i), row, characters[i], attribute);
        return;
    }
    // Full screen: the picture only; the encoder finds what to send.
    if (row >= rows || column >= columns)
        return;
    if (count > columns - column)
        count = static_cast<uint8_t>(columns - column);
    Cell* cells = &picture.cells[row][column];
    bool changed = false;
    for (uint8_t i = 0; i < count; ++i) {
        const Cell cell{characters[i], attribute};
        if (cells[i] != cell) {
            cells[i] = cell;
            changed = true;
        }
    }
    if (changed)
        rowChanged(row);
}

void Screen::scrollUp(uint8_t attribute) {
    for (int row = 0; row + 1 < rows; ++row)
        for (int column = 0; column < columns; ++column)
            picture.cells[row][column] = picture.cells[row + 1][column];
    for (int column = 0; column < columns; ++column)
        picture.cells[rows - 1][column] = Cell{' ', attribute};
    allChanged();
    if (!full)
        lineOutput += '\n';   // the column stays, as the console expects
}

void Screen::setCursor(uint8_t column, uint8_t row) {
    if (!inside(column, row))
        return;
    // A hidden cursor's moves show nothing until it is shown again.
    cursorChanged = cursorChanged || (picture.cursorVisible && (picture.cursorColumn != column || picture.cursorRow != row));
    picture.cursorColumn = column;
    picture.cursorRow = row;
    if (!full)
        moveInLine(column);   // column 1 is a CR; others move within the line
}

void Screen::setCursorShape(uint16_t shape) {
    const bool visible = (shape & 0x2000) == 0;
    cursorChanged = cursorChanged || picture.cursorVisible != visible;
    picture.cursorVisible = visible;
    if (full || visible != hiddenInLine)
        return;
    lineOutput += visible ? "\x1b[?25h" : "\x1b[?25l";
    hiddenInLine = !visible;
}

void Screen::setTerminalSize(int newColumns, int newRows) {
    if (newColumns == terminalColumns && newRows == terminalRows)
        return;
    terminalColumns = newColumns;
    terminalRows = newRows;
    // A resize may have moved, wrapped or cleared what was shown.
    encoder.invalidate();
    allChanged();
    noticeShown = false;
}

void Screen::repaint() {
    encoder.invalidate();
    allChanged();
    noticeShown = false;
}

// Anything on row 25 that a 24-row terminal could not show: a glyph, a
// background other than black, the cursor.
bool Screen::lastRowShows() const {
    if (picture.cursorVisible && picture.cursorRow == rows - 1)
        return true;
    for (const Cell& cell : picture.cells[rows - 1])
        if ((cell.character != ' ' && cell.character != 0) || (cell.attribute & 0x70) != 0)
            return true;
    return false;
}

bool Screen::tooSmall() const {
    if (terminalColumns <= 0 || terminalRows <= 0)
        return false;
    return terminalColumns < columns || terminalRows < rows - 1 || (terminalRows == rows - 1 && lastRowShows());
}

namespace {

// The end of a paragraph of the notice.
bool endsParagraph(char c) { return c == 0 || c == '\n'; }

}  // namespace

std::vector<std::string> Screen::noticeLines() const {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Please make the terminal at least %dx%d (it is %dx%d).\n"
                  "ESC quits if no colour was changed; Ctrl-C quits without saving.",
                  columns, lastRowShows() ? rows : rows - 1, terminalColumns, terminalRows);
    std::vector<std::string> lines;
    const char* rest = text;
    while (*rest && static_cast<int>(lines.size()) < terminalRows) {
        int length = 0, fits = 0;
        while (!endsParagraph(rest[length]) && length < terminalColumns) {
            ++length;
            if (rest[length] == ' ' || endsParagraph(rest[length]))
                fits = length;
        }
        if (endsParagraph(rest[length]))
            fits = length;
        if (fits == 0)
            fits = length;   // a word longer than the line is cut
        lines.emplace_back(rest, static_cast<size_t>(fits));
        rest += fits;
        while (*rest == ' ')
            ++rest;
        if (*rest == '\n')
            ++rest;   // the next paragraph starts a line of its own
    }
    return lines;
}

bool Screen::nextKey(KeyQueue& keys, uint16_t& word) const {
    const bool hidden = full && tooSmall();
    while (!keys.empty()) {
        word = keys.pop();
        if (!hidden || (word & 0xFF) == 27)
            return true;
    }
    return false;
}

// The notice in the terminal's own colours.
void Screen::appendNotice(std::string& out) const {
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    const std::vector<std::string> lines = noticeLines();
    for (size_t line = 0; line < lines.size(); ++line) {
        if (line > 0)
            out += "\r\n";
        out += lines[line];
    }
}

void Screen::present(std::string& out) {
    if (!full) {
        out += lineOutput;
        lineOutput.clear();
        return;
    }
    out += lineOutput;
    lineOutput.clear();
    if (!tooSmall()) {
        if (noticeShown) {
            noticeShown = false;
            allChanged();
        }
        encoder.setWindow(terminalColumns, terminalRows);
        const bool rowsChanged = changedFirstRow <= changedLastRow;
        if (rowsChanged || cursorChanged)
            encoder.encode(picture, out, changedFirstRow, rowsChanged ? changedLastRow : -1);
        changedFirstRow = rows;
        changedLastRow = -1;
        cursorChanged = false;
        return;
    }
    if (noticeShown)
        return;
    appendNotice(out);
    encoder.invalidate();
    noticeShown = true;
}

void Screen::leave(std::string& out) {
    if (!full) {
        // Line mode never set an attribute: only what it changed goes back.
        present(out);
        if (lineColumn != 0)
            out += "\r\n";
        if (hiddenInLine)
            out += "\x1b[?25h";
        lineColumn = 0;
        hiddenInLine = false;
        return;
    }
    out += lineOutput;
    lineOutput.clear();
    if (tooSmall()) {
        out += noticeShown ? "\x1b[0m\r\n\x1b[?25h" : "\x1b[0m\x1b[?25h";
        return;
    }
    encoder.encode(picture, out);
    encoder.leave(out, !lastRowShows());
}

}  // namespace TerminalScreen
