#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "bench/ncurses_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <ncursesw/curses.h>

#include "platform/terminal/cp437.h"

namespace NcursesScreen {

namespace {

// The PC numbers its colours blue-green-red from bit 0, curses red-green-blue.
short ansi(int pc) { return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); }

// One pair for every foreground (0-15) on every background (0-7); pair 0,
// the terminal's own colours, is never used, as our device never uses them.
short pairOf(uint8_t attribute) { return static_cast<short>(1 + (attribute & 0x0F) + 16 * ((attribute >> 4) & 0x07)); }

}  // namespace

Device::Device(const char* terminal, ScreenEncoding::ColourMode colours, std::string* copy) : kept(copy) {
    // ncursesw writes UTF-8 only under a UTF-8 locale.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        return;
    int ends[2];
    if (pipe(ends) != 0)
        return;
    // A whole redraw must fit, as nobody reads while ncurses writes.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    readEnd = ends[0];
    output = fdopen(ends[1], "w");
    input = std::fopen("/dev/null", "r");
    if (!output || !input)
        return;
    // The size comes from here, as a pipe has none.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    screen = newterm(terminal, output, input);
    if (!screen)
        return;
    set_term(screen);
    typeahead(-1);   // no input to look at between lines
    const bool indexed = colours != ScreenEncoding::ColourMode::Sixteen;
    if (start_color() != OK || COLORS < (indexed ? 256 : 16) || COLOR_PAIRS < 129 || LINES != 25 || COLS != 80) {
        endwin();
        delscreen(screen);
        screen = nullptr;
        return;
    }
    auto colour = [&](int pc) {
        if (indexed)
            return static_cast<short>(ScreenEncoding::nearestPaletteIndex(pc));
        return static_cast<short>(pc < 8 ? ansi(pc) : 8 + ansi(pc & 7));
    };
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < 16; ++foreground)
            init_pair(pairOf(static_cast<uint8_t>(background << 4 | foreground)), colour(foreground), colour(background));
    drain();
}

Device::~Device() {
    if (screen) {
        endwin();
        delscreen(screen);
    }
    if (output)
        std::fclose(output);
    if (input)
        std::fclose(input);
    if (readEnd >= 0)
        close(readEnd);
}

void Device::drain() {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        sent += static_cast<uint64_t>(got);
        if (kept)
            kept->append(buffer, static_cast<size_t>(got));
    }
}

void Device::present(const BenchConsole::Picture& picture) {
    if (!screen)
        return;
    set_term(screen);
    // Only what changed since the last present is handed over; ncurses
    // itself works out what the terminal lacks.
    for (int row = 0; row < ScreenEncoding::rows; ++row)
        for (int column = 0; column < ScreenEncoding::columns; ++column) {
            const Cell& cell = picture.cells[row][column];
            if (givenAny && given.cells[row][column] == cell)
                continue;
            wchar_t glyph[2] = {static_cast<wchar_t>(Cp437::toUnicode[cell.character]), 0};
            cchar_t curses;
            setcchar(&curses, glyph, (cell.attribute & 0x80) ? A_BLINK : A_NORMAL, pairOf(cell.attribute), nullptr);
            // The bottom right cell is stored even though the cursor cannot
            // move on from it, which makes the call report an error.
            mvwadd_wch(stdscr, row, column, &curses);
        }
    given = picture;
    givenAny = true;
    if (picture.cursorVisible != cursorShown) {
        curs_set(picture.cursorVisible ? 1 : 0);
        cursorShown = picture.cursorVisible;
    }
    // A hidden cursor may be left wherever the drawing ends, as ours is.
    leaveok(stdscr, picture.cursorVisible ? FALSE : TRUE);
    if (picture.cursorVisible)
        wmove(stdscr, picture.cursorRow, picture.cursorColumn);
    wnoutrefresh(stdscr);
    doupdate();
    drain();
}

}  // namespace NcursesScreen
