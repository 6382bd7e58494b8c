/*
 * Builds a full redraw as terminal bytes and adds up their number without sending them. The string
 * is rebuilt on each present(), while the total only grows, so callers measure a stretch by
 * subtracting two readings.
 */
#include "bench/naive_screen.h"

#include "platform/terminal/glyphs.h"

namespace NaiveScreen {

namespace {

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// The leading 0 drops an earlier blink. Attribute 0x1E has foreground 14 and background 1, giving
// 93 and 44.
void appendSgr(uint8_t attribute, std::string& out) {
    const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    out += (attribute & 0x80) ? "\x1b[0;5;" : "\x1b[0;";
    out += std::to_string((foreground < 8 ? 30 : 90) + ansi(foreground & 7));
    out += ';';
    out += std::to_string(40 + ansi(background));
    out += 'm';
}

}  // namespace

void appendRedraw(const BenchConsole::Picture& picture, std::string& out) {
    out += "\x1b[?25l\x1b[H";
    bool first = true;
    uint8_t attribute = 0;
    for (const auto& row : picture.cells)
        for (const Cell& cell : row) {
            if (first || cell.attribute != attribute)
                appendSgr(cell.attribute, out);
            first = false;
            attribute = cell.attribute;
            Glyphs::append(out, cell.character, Glyphs::Set::Utf8);
        }
    if (picture.cursorVisible) {
        // The picture counts from 0, the terminal from 1.
        out += "\x1b[" + std::to_string(picture.cursorRow + 1) + ';' + std::to_string(picture.cursorColumn + 1) + 'H';
        out += "\x1b[?25h";
    }
}

void Device::present(const BenchConsole::Picture& picture) {
    buffer.clear();
    appendRedraw(picture, buffer);
    sent += buffer.size();
}

}  // namespace NaiveScreen
