#include "platform/terminal/screen_encoder.h"

namespace ScreenEncoding {

namespace {

// The exact CGA palette as 0xRRGGBB.
const uint32_t cgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int ansiColour(int cga) { return ((cga & 1) << 2) | (cga & 2) | ((cga & 4) >> 2); }

// The decimal digits of a number >= 0 into `digits`, most significant
// first; returns how many.
int spellNumber(int number, char* digits) {
    char reversed[12];
    int length = 0;
    do {
        reversed[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (int i = 0; i < length; ++i)
        digits[i] = reversed[length - 1 - i];
    return length;
}

void appendNumber(std::string& out, int number) {
    char digits[12];
    out.append(digits, static_cast<size_t>(spellNumber(number, digits)));
}

void appendRgb(std::string& out, const char* prefix, int cga) {
    const uint32_t rgb = cgaPalette[cga];
    out += prefix;
    appendNumber(out, static_cast<int>(rgb >> 16));
    out += ';';
    appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    appendNumber(out, static_cast<int>(rgb & 0xFF));
}

// The 256-colour palette past its first sixteen, which are the terminal's
// own and configurable: a 6x6x6 cube, then 24 greys.
uint32_t paletteColour(int index) {
    if (index >= 232) {
        const uint32_t grey = static_cast<uint32_t>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    static const uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return levels[cube / 36] << 16 | levels[cube / 6 % 6] << 8 | levels[cube % 6];
}

int nearestInPalette(uint32_t rgb) {
    int best = 16;
    long bestDistance = -1;
    for (int index = 16; index < 256; ++index) {
        const uint32_t candidate = paletteColour(index);
        long distance = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const long d = static_cast<long>((candidate >> shift) & 0xFF) - static_cast<long>((rgb >> shift) & 0xFF);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

struct PaletteIndexes {
    int of[16];
    PaletteIndexes() {
        for (int cga = 0; cga < 16; ++cga)
            of[cga] = nearestInPalette(cgaPalette[cga]);
    }
};

const PaletteIndexes& paletteIndexes() {
    static const PaletteIndexes indexes;
    return indexes;
}

// "3" or "4" for foreground or background, then the colour in the mode.
void appendColour(std::string& out, char layer, int colour, ColourMode mode) {
    switch (mode) {
    case ColourMode::TrueColour:
        out += layer;
        appendRgb(out, "8;2;", colour);
        return;
    case ColourMode::Indexed256:
        out += layer;
        out += "8;5;";
        appendNumber(out, paletteIndexes().of[colour]);
        return;
    case ColourMode::Sixteen:
        // Bright backgrounds are blink on the PC and never asked for here.
        if (colour >= 8 && layer == '3')
            out += '9';
        else
            out += layer;
        out += static_cast<char>('0' + ansiColour(colour & 7));
        return;
    }
}

void appendForeground(std::string& out, int colour, ColourMode mode) { appendColour(out, '3', colour, mode); }
void appendBackground(std::string& out, int colour, ColourMode mode) { appendColour(out, '4', colour, mode); }

// Moves are short: they fit a small buffer and never reach the heap.
struct Move {
    char bytes[24];
    int length = 0;
    void add(const char* text) {
        while (*text)
            bytes[length++] = *text++;
    }
    void add(char c) { bytes[length++] = c; }
    void addNumber(int number) { length += spellNumber(number, bytes + length); }
    // "ESC [ n final" with the count left out when it is 1.
    void add(int count, char final) {
        add("\x1b[");
        if (count != 1)
            addNumber(count);
        add(final);
    }
    // CUP: the column left out where it is 1, both where both are.
    void addAbsolute(int column, int row) {
        add("\x1b[");
        if (row != 0 || column != 0) {
            addNumber(row + 1);
            if (column != 0) {
                add(';');
                addNumber(column + 1);
            }
        }
        add('H');
    }
};

// "ESC [ n X" with the count left out when it is 1.
void appendSequence(std::string& out, int count, char final) {
    Move sequence;
    sequence.add(count, final);
    out.append(sequence.bytes, static_cast<size_t>(sequence.length));
}

// The ways of moving within the row: nothing, relative, backspaces, from
// column 1 after CR, absolute (CHA). After the last column is written only
// CR and absolute moves land where they should.
int columnMoves(Move* moves, int fromColumn, int toColumn, bool pendingWrap) {
    int n = 0;
    if (!pendingWrap) {
        if (toColumn == fromColumn) {
            moves[n++] = Move{};
        } else if (toColumn > fromColumn) {
            moves[n].length = 0;
            moves[n++].add(toColumn - fromColumn, 'C');
        } else {
            moves[n].length = 0;
            moves[n++].add(fromColumn - toColumn, 'D');
            if (fromColumn - toColumn <= 3) {
                moves[n].length = 0;
                for (int i = toColumn; i < fromColumn; ++i)
                    moves[n].add('\b');
                ++n;
            }
        }
    }
    moves[n].length = 0;
    moves[n].add('\r');
    if (toColumn > 0)
        moves[n].add(toColumn, 'C');
    ++n;
    moves[n].length = 0;
    moves[n++].add(toColumn + 1, 'G');
    return n;
}

// The ways of moving between rows in the same column: relative, line feeds
// (down only; no row below the picture is ever reached, so none scrolls),
// absolute (VPA).
int rowMoves(Move* moves, int fromRow, int toRow) {
    int n = 0;
    if (toRow == fromRow) {
        moves[n++] = Move{};
        return n;
    }
    moves[n].length = 0;
    moves[n++].add(toRow > fromRow ? toRow - fromRow : fromRow - toRow, toRow > fromRow ? 'B' : 'A');
    if (toRow > fromRow && toRow - fromRow <= 3) {
        moves[n].length = 0;
        for (int i = fromRow; i < toRow; ++i)
            moves[n].add('\n');
        ++n;
    }
    moves[n].length = 0;
    moves[n++].add(toRow + 1, 'd');
    return n;
}

// The one place that chooses a cursor move: the row part after the column
// part, so that CR has ended a pending wrap before anything relative.
void appendShortestMove(std::string& out, bool fromKnown, int fromColumn, int fromRow, int toColumn, int toRow,
                        bool pendingWrap, bool withinRow) {
    if (fromKnown && !pendingWrap && fromColumn == toColumn && (withinRow || fromRow == toRow))
        return;
    Move best;
    if (fromKnown && !pendingWrap && toColumn > fromColumn && (withinRow || fromRow == toRow)) {
        // The commonest move, on along the row: CUF is never longer than
        // CHA, CR and CUF, or CUP.
        best.add(toColumn - fromColumn, 'C');
        out.append(best.bytes, static_cast<size_t>(best.length));
        return;
    }
    bool found = false;
    if (!withinRow) {
        best.addAbsolute(toColumn, toRow);
        found = true;
    }
    if (fromKnown) {
        Move horizontal[4], vertical[3];
        const int h = columnMoves(horizontal, fromColumn, toColumn, pendingWrap);
        const int v = withinRow ? 1 : rowMoves(vertical, fromRow, toRow);
        if (withinRow)
            vertical[0] = Move{};
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < v; ++j)
                if (!found || horizontal[i].length + vertical[j].length < best.length) {
                    best = horizontal[i];
                    for (int k = 0; k < vertical[j].length; ++k)
                        best.add(vertical[j].bytes[k]);
                    found = true;
                }
    }
    out.append(best.bytes, static_cast<size_t>(best.length));
}

}  // namespace

int nearestPaletteIndex(int cgaColour) { return paletteIndexes().of[cgaColour & 0x0F]; }

void appendAttributeChange(std::string& out, bool fromKnown, uint8_t from, uint8_t to, ColourMode colours) {
    if (fromKnown && from == to)
        return;
    const int foreground = to & 0x0F, background = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    out += "\x1b[";
    if (!fromKnown) {
        // Bold, underline, reverse or whatever else was left on goes too.
        out += blink ? "0;5;" : "0;";
        appendForeground(out, foreground, colours);
        out += ';';
        appendBackground(out, background, colours);
    } else {
        bool first = true;
        auto separate = [&] {
            if (!first)
                out += ';';
            first = false;
        };
        if ((from & 0x80) != (to & 0x80)) {
            separate();
            out += blink ? "5" : "25";
        }
        if ((from & 0x0F) != foreground) {
            separate();
            appendForeground(out, foreground, colours);
        }
        if (((from >> 4) & 0x07) != background) {
            separate();
            appendBackground(out, background, colours);
        }
    }
    out += 'm';
}

void appendCursorMove(std::string& out, bool fromKnown, int fromColumn, int fromRow, int toColumn, int toRow,
                      bool pendingWrap) {
    appendShortestMove(out, fromKnown, fromColumn, fromRow, toColumn, toRow, pendingWrap, false);
}

void appendColumnMove(std::string& out, int fromColumn, int toColumn, bool pendingWrap) {
    appendShortestMove(out, true, fromColumn, 0, toColumn, 0, pendingWrap, true);
}

namespace {

int sequenceLength(int count) {
    // ESC [ digits final, the digits left out for 1.
    int digits = count == 1 ? 0 : count < 10 ? 1 : count < 100 ? 2 : 3;
    return 3 + digits;
}

}  // namespace

void Encoder::invalidate() {
    contentKnown = false;
    cursorKnown = false;
    pendingWrap = false;
    attributeKnown = false;
    visibilityKnown = false;
}

void Encoder::setWindow(int windowColumns, int windowRows) {
    const int newRows = windowRows == rows - 1 ? rows - 1 : rows;
    const bool wider = windowColumns > columns, larger = wider || windowRows > rows;
    if (newRows == shownRows && wider == widerWindow && larger == largerWindow)
        return;
    shownRows = newRows;
    widerWindow = wider;
    largerWindow = larger;
    invalidate();
}

void Encoder::setAttribute(uint8_t wanted, std::string& out) {
    if (attributeKnown && attribute == wanted)
        return;
    appendAttributeChange(out, attributeKnown, attribute, wanted, style.colours);
    attributeKnown = true;
    attribute = wanted;
}

// A blank needs only its background. Where the next glyph of the row stands
// on the same background, take its colours now: one change instead of two.
void Encoder::setBlankAttribute(const Frame& target, int row, int column, std::string& out) {
    const uint8_t background = target.cells[row][column].attribute & 0x70;
    if (attributeKnown && (attribute & 0x70) == background)
        return;
    for (int c = column + 1; c < columns; ++c) {
        const Cell& next = target.cells[row][c];
        if (next.blank())
            continue;
        if ((next.attribute & 0x70) == background) {
            setAttribute(next.attribute, out);
            return;
        }
        break;
    }
    setAttribute(static_cast<uint8_t>(attributeKnown ? (attribute & 0x8F) | background : 0x07 | background), out);
}

void Encoder::writeCell(const Cell& cell, std::string& out) {
    glyphs[cell.character].appendTo(out);
    shown[cursorRow][cursorColumn] = Cell{cell.character, attribute};
    plain[cursorRow][cursorColumn] = false;
    if (cursorColumn + 1 == columns)
        pendingWrap = true;
    else
        ++cursorColumn;
}

// REP: the cell just written, again over columns first to last.
void Encoder::repeatCell(const Cell& cell, int row, int first, int last, std::string& out) {
    appendSequence(out, last - first + 1, 'b');
    for (int c = first; c <= last; ++c) {
        shown[row][c] = Cell{cell.character, attribute};
        plain[row][c] = false;
    }
    if (last + 1 == columns) {
        cursorColumn = last;
        pendingWrap = true;
    } else {
        cursorColumn = last + 1;
    }
}

void Encoder::moveTo(const Frame& target, int column, int row, std::string& out) {
    if (cursorKnown && !pendingWrap && row == cursorRow && column == cursorColumn)
        return;
    if (cursorKnown && !pendingWrap && row == cursorRow && column > cursorColumn && attributeKnown) {
        // Writing a few cells again can be shorter than a move over them,
        // where they need no change of attribute.
        int again = 0;
        bool writable = true;
        for (int c = cursorColumn; c < column && writable; ++c) {
            const Cell& cell = target.cells[row][c];
            writable = cell.blank() ? (cell.attribute & 0x70) == (attribute & 0x70) : cell.attribute == attribute;
            again += glyphs[cell.character].length;
        }
        if (writable && again < sequenceLength(column - cursorColumn)) {
            while (cursorColumn < column)
                writeCell(target.cells[row][cursorColumn], out);
            return;
        }
    }
    appendCursorMove(out, cursorKnown, cursorColumn, cursorRow, column, row, pendingWrap);
    cursorKnown = true;
    pendingWrap = false;
    cursorColumn = column;
    cursorRow = row;
}

// A run of blanks on one background from `column`: spaces, ECH (which
// leaves the cursor) or, to the row's end, EL, whichever is shortest. An
// erase takes the current background only with bce, and EL may reach no
// cell beside the picture; where neither erase can be used, the spaces
// may go as one and REP.
void Encoder::eraseBlanks(const Frame& target, int row, int column, std::string& out) {
    const Cell* wanted = target.cells[row];
    const uint8_t background = wanted[column].attribute & 0x70;
    int end = column;
    while (end < columns && wanted[end].blank() && (wanted[end].attribute & 0x70) == background)
        ++end;
    int last = column;
    for (int c = column; c < end; ++c)
        if (!shows(row, c, wanted[c]))
            last = c;
    const int count = last - column + 1;
    // ECH leaves the cursor behind: a change right after the run costs a move.
    const bool changeFollows = last + 1 == end && end < columns && !shows(row, end, wanted[end]);
    constexpr int never = 1 << 20;
    const bool erases = style.backColourErase;
    const int spaces = count;
    const int erase = erases ? sequenceLength(count) + (changeFollows ? sequenceLength(count) : 0) : never;
    const int toEnd = erases && end == columns && !widerWindow ? 3 : never;
    const int repeated = style.repeat && count > 1 ? 1 + sequenceLength(count - 1) : never;
    moveTo(target, column, row, out);
    setBlankAttribute(target, row, column, out);
    const Cell blank{' ', attribute};
    if (toEnd <= erase && toEnd < spaces) {
        out += "\x1b[K";
        for (int c = column; c < columns; ++c) {
            shown[row][c] = blank;
            plain[row][c] = false;
        }
    } else if (erase < spaces) {
        appendSequence(out, count, 'X');
        for (int c = column; c <= last; ++c) {
            shown[row][c] = blank;
            plain[row][c] = false;
        }
    } else if (repeated < spaces) {
        writeCell(blank, out);
        repeatCell(blank, row, column + 1, last, out);
    } else {
        for (int c = column; c <= last; ++c)
            writeCell(blank, out);
    }
}

// A glyph, and the same glyph after it by REP where that is shorter; then
// on along the row while the next cell is a changed glyph in the same
// attribute, which needs neither a move nor a change of colours.
void Encoder::writeGlyphs(const Frame& target, int row, int column, std::string& out) {
    const Cell* wanted = target.cells[row];
    moveTo(target, column, row, out);
    setAttribute(wanted[column].attribute, out);
    for (;;) {
        const Cell cell = wanted[column];
        writeCell(cell, out);
        if (style.repeat) {
            int last = column;
            for (int c = column + 1; c < columns && wanted[c] == cell; ++c)
                if (!shows(row, c, cell))
                    last = c;
            const int repeats = last - column;
            if (repeats > 0 && sequenceLength(repeats) < repeats * glyphs[cell.character].length) {
                repeatCell(cell, row, column + 1, last, out);
                column = last;
            }
        }
        if (pendingWrap || ++column == columns)
            return;
        if (wanted[column].blank() && ((wanted[column].attribute ^ attribute) & 0x70) == 0 && column + 1 < columns &&
            !wanted[column + 1].blank() && !shows(row, column, wanted[column])) {
            // One blank between words, on the background in force: a space,
            // as the run of one blank would be.
            writeCell(Cell{' ', attribute}, out);
            ++column;
        }
        const Cell& next = wanted[column];
        if (next.blank() || next.attribute != attribute || shows(row, column, next))
            return;
    }
}

void Encoder::encodeRow(const Frame& target, int row, std::string& out) {
    for (int column = 0; column < columns; ++column) {
        if (shows(row, column, target.cells[row][column]))
            continue;
        if (target.cells[row][column].blank())
            eraseBlanks(target, row, column, out);
        else
            writeGlyphs(target, row, column, out);
    }
}

// The whole terminal cleared in the background most of the picture's
// blanks have, which then need not be drawn. Where that would colour cells
// beside the picture, or the terminal clears only to its default colours
// (no bce), the clear is in its default colours and every cell is drawn.
void Encoder::clear(const Frame& target, std::string& out) {
    cursorKnown = true;
    pendingWrap = false;
    cursorColumn = 0;
    cursorRow = 0;
    if (largerWindow || !style.backColourErase) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        attributeKnown = false;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                shown[row][column] = Cell{};
                plain[row][column] = true;
            }
        return;
    }
    int counts[8] = {};
    for (int row = 0; row < shownRows; ++row)
        for (const Cell& cell : target.cells[row])
            if (cell.blank())
                ++counts[(cell.attribute >> 4) & 7];
    int background = 0;
    for (int b = 1; b < 8; ++b)
        if (counts[b] > counts[background])
            background = b;
    // The colours of the first glyph on that background: the first change saved.
    uint8_t clearAttribute = static_cast<uint8_t>(0x07 | background << 4);
    bool chosen = false;
    for (int row = 0; row < shownRows && !chosen; ++row)
        for (const Cell& cell : target.cells[row])
            if (!cell.blank() && ((cell.attribute >> 4) & 7) == background) {
                clearAttribute = cell.attribute;
                chosen = true;
                break;
            }
    attributeKnown = false;
    setAttribute(clearAttribute, out);
    out += "\x1b[H\x1b[2J";
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            shown[row][column] = Cell{' ', clearAttribute};
            plain[row][column] = false;
        }
}

void Encoder::encode(const Frame& target, std::string& out, int firstRow, int lastRow) {
    if (!target.cursorVisible && (!visibilityKnown || cursorShown)) {
        out += "\x1b[?25l";   // first, so that it does not flit about while drawing
        visibilityKnown = true;
        cursorShown = false;
    }
    if (!contentKnown) {
        clear(target, out);
        firstRow = 0;
        lastRow = rows - 1;
    }
    for (int row = firstRow < 0 ? 0 : firstRow; row <= lastRow && row < shownRows; ++row)
        encodeRow(target, row, out);
    contentKnown = true;
    if (target.cursorVisible && target.cursorRow < shownRows) {
        moveTo(target, target.cursorColumn, target.cursorRow, out);
        if (!visibilityKnown || !cursorShown) {
            out += "\x1b[?25h";
            visibilityKnown = true;
            cursorShown = true;
        }
    }
}

void Encoder::leave(std::string& out, bool lastRowFree) {
    // The new line after the reset, so that a scroll (on a 24-row
    // terminal) fills in the terminal's own colours.
    appendCursorMove(out, cursorKnown, cursorColumn, cursorRow, 0, rows - 2, pendingWrap);
    out += lastRowFree ? "\x1b[0m\r\n\x1b[K\x1b[?25h" : "\x1b[0m\r\n\x1b[?25h";
    // What comes after is not ours: the next encode starts afresh.
    cursorKnown = false;
    pendingWrap = false;
    attributeKnown = false;
    visibilityKnown = true;
    cursorShown = true;
}

}  // namespace ScreenEncoding
