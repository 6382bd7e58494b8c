#include "platform/posix/screen_encoder.h"

namespace ScreenEncoding {

const uint32_t cgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int ansiColour(int cga) { return ((cga & 1) << 2) | (cga & 2) | ((cga & 4) >> 2); }

void appendNumber(std::string& out, int number) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (length > 0)
        out += digits[--length];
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

// "ESC [ n X" with the count left out when it is 1.
void appendRelative(std::string& out, int count, char final) {
    out += "\x1b[";
    if (count != 1)
        appendNumber(out, count);
    out += final;
}

void appendAbsolute(std::string& out, int column, int row) {
    out += "\x1b[";
    if (row != 0 || column != 0) {
        appendNumber(out, row + 1);
        if (column != 0) {
            out += ';';
            appendNumber(out, column + 1);
        }
    }
    out += 'H';
}

void appendVertical(std::string& out, int rows) {
    if (rows > 0)
        appendRelative(out, rows, 'B');
    else if (rows < 0)
        appendRelative(out, -rows, 'A');
}

void appendHorizontal(std::string& out, int columns) {
    if (columns > 0)
        appendRelative(out, columns, 'C');
    else if (columns < 0)
        appendRelative(out, -columns, 'D');
}

}  // namespace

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
    if (fromKnown && !pendingWrap && fromColumn == toColumn && fromRow == toRow)
        return;
    std::string best;
    appendAbsolute(best, toColumn, toRow);
    if (fromKnown) {
        if (!pendingWrap) {
            std::string relative;
            appendVertical(relative, toRow - fromRow);
            appendHorizontal(relative, toColumn - fromColumn);
            if (relative.size() < best.size())
                best = relative;
        }
        // From column 1: CR, and CR LF for the start of the next row (LF
        // on a row above the last never scrolls).
        std::string fromLineStart = "\r";
        if (toColumn == 0 && toRow == fromRow + 1)
            fromLineStart += '\n';
        else
            appendVertical(fromLineStart, toRow - fromRow);
        appendHorizontal(fromLineStart, toColumn);
        if (fromLineStart.size() < best.size())
            best = fromLineStart;
    }
    out += best;
}

void Encoder::invalidate() {
    contentKnown = false;
    cursorKnown = false;
    pendingWrap = false;
    attributeKnown = false;
    visibilityKnown = false;
}

void Encoder::setRows(int newRows) {
    if (newRows == shownRows)
        return;
    shownRows = newRows;
    invalidate();
}

void Encoder::writeCell(const Cell& cell, std::string& out) {
    if (!attributeKnown || attribute != cell.attribute) {
        appendAttributeChange(out, attributeKnown, attribute, cell.attribute, style.colours);
        attributeKnown = true;
        attribute = cell.attribute;
    }
    Glyphs::append(out, cell.character, style.glyphs);
    shown[cursorRow][cursorColumn] = cell;
    if (cursorColumn + 1 == columns)
        pendingWrap = true;
    else
        ++cursorColumn;
}

void Encoder::moveTo(const Frame& target, int column, int row, std::string& out) {
    if (cursorKnown && !pendingWrap && row == cursorRow && column > cursorColumn && attributeKnown) {
        // Writing a few unchanged cells again can be shorter than a move.
        std::string again;
        bool sameAttribute = true;
        for (int c = cursorColumn; c < column && sameAttribute; ++c) {
            sameAttribute = target.cells[row][c].attribute == attribute;
            Glyphs::append(again, target.cells[row][c].character, style.glyphs);
        }
        std::string move;
        appendCursorMove(move, true, cursorColumn, cursorRow, column, row);
        if (sameAttribute && again.size() < move.size()) {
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

void Encoder::encode(const Frame& target, std::string& out, int firstRow, int lastRow) {
    if (!target.cursorVisible && (!visibilityKnown || cursorShown)) {
        out += "\x1b[?25l";   // first, so that it does not flit about while drawing
        visibilityKnown = true;
        cursorShown = false;
    }
    if (!contentKnown) {
        // Default colours for the clear, so that a terminal larger than the
        // picture is blank in its own colours around it.
        out += "\x1b[0m\x1b[H\x1b[2J";
        attributeKnown = false;
        cursorKnown = true;
        pendingWrap = false;
        cursorColumn = 0;
        cursorRow = 0;
        firstRow = 0;
        lastRow = rows - 1;
    }
    for (int row = firstRow < 0 ? 0 : firstRow; row <= lastRow && row < shownRows; ++row)
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = target.cells[row][column];
            if (contentKnown && shown[row][column] == cell)
                continue;
            if (!cursorKnown || pendingWrap || cursorRow != row || cursorColumn != column)
                moveTo(target, column, row, out);
            writeCell(cell, out);
        }
    contentKnown = true;
    if (target.cursorVisible) {
        if (!cursorKnown || pendingWrap || cursorColumn != target.cursorColumn || cursorRow != target.cursorRow)
            moveTo(target, target.cursorColumn, target.cursorRow, out);
        if (!visibilityKnown || !cursorShown) {
            out += "\x1b[?25h";
            visibilityKnown = true;
            cursorShown = true;
        }
    }
}

void Encoder::leave(const Frame& target, std::string& out) {
    appendCursorMove(out, cursorKnown, cursorColumn, cursorRow, target.cursorColumn, target.cursorRow, pendingWrap);
    // What follows starts a line of its own: at the start of a row with no
    // glyph on it that is where it stands already, elsewhere a new line
    // (after the reset, so that a scroll fills in the terminal's colours).
    bool rowEmpty = target.cursorColumn == 0;
    for (const Cell& cell : target.cells[target.cursorRow])
        rowEmpty = rowEmpty && (cell.character == ' ' || cell.character == 0);
    out += rowEmpty ? "\x1b[0m\x1b[?25h" : "\x1b[0m\r\n\x1b[?25h";
    // What comes after is not ours: the next encode starts afresh.
    cursorKnown = false;
    pendingWrap = false;
    attributeKnown = false;
    visibilityKnown = true;
    cursorShown = true;
}

}  // namespace ScreenEncoding
