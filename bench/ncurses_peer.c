// SPDX-License-Identifier: MIT
/* The ncurses program the whole-process figures are set against: it draws
 * the frames the benchmark recorded from pelcfg, the cells that changed
 * since the frame before, and lets getch() refresh once per key, as any
 * curses program does.
 *
 *   ncurses_peer FRAMES
 *
 * FRAMES: the 16 palette entries of the CGA colours (one byte each), the
 * frame count (one byte), then per frame 2000 cells of a little-endian
 * code point (two bytes) and a PC attribute (one byte), and the cursor's
 * column, row and visibility (one byte each). Frame 0 is the start-up
 * screen; key n shows frame 1 + (n - 1) mod (count - 1). */
#define _XOPEN_SOURCE_EXTENDED 1
#include <locale.h>
#include <ncursesw/curses.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { Columns = 80, Rows = 25, CellBytes = 3, FrameBytes = Rows * Columns * CellBytes + 3 };

static short pairOf(unsigned attribute) { return (short)(1 + (attribute & 0x0F) + 16 * ((attribute >> 4) & 0x07)); }

static void draw(const unsigned char* frame, const unsigned char* before) {
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            const unsigned char* cell = frame + (row * Columns + column) * CellBytes;
            if (before && memcmp(cell, before + (cell - frame), CellBytes) == 0)
                continue;
            wchar_t glyph[2] = {(wchar_t)(cell[0] | cell[1] << 8), 0};
            cchar_t shown;
            setcchar(&shown, glyph, (cell[2] & 0x80) ? A_BLINK : A_NORMAL, pairOf(cell[2]), NULL);
            mvwadd_wch(stdscr, row, column, &shown);
        }
    const unsigned char* cursor = frame + Rows * Columns * CellBytes;
    curs_set(cursor[2] ? 1 : 0);
    leaveok(stdscr, cursor[2] ? FALSE : TRUE);
    if (cursor[2])
        wmove(stdscr, cursor[1], cursor[0]);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ncurses_peer FRAMES\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    unsigned char palette[16], count = 0;
    if (!file || fread(palette, 1, 16, file) != 16 || fread(&count, 1, 1, file) != 1 || count < 2) {
        fprintf(stderr, "ncurses_peer: cannot read %s\n", argv[1]);
        return 1;
    }
    unsigned char* frames = malloc((size_t)count * FrameBytes);
    if (!frames || fread(frames, FrameBytes, count, file) != count) {
        fprintf(stderr, "ncurses_peer: %s is short\n", argv[1]);
        return 1;
    }
    fclose(file);

    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < 16; ++foreground)
            init_pair(pairOf((unsigned)(background << 4 | foreground)), palette[foreground], palette[background]);
    draw(frames, NULL);
    const unsigned char* shown = frames;
    for (unsigned long key = 0;; ++key) {
        if (getch() == ERR)
            break;
        const unsigned char* next = frames + (size_t)(1 + key % (count - 1u)) * FrameBytes;
        draw(next, shown);
        shown = next;
    }
    endwin();
    return 0;
}
