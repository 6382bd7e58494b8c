// SPDX-License-Identifier: MIT
#include "bench/bench_console.h"

#include <csetjmp>

#include "platform/platform.h"

namespace BenchConsole {

namespace {

const Setup* current;
// Kept only when a peer needs it, so that the timings measure ours alone.
bool mirror;
Picture picture;
std::jmp_buf runEnded;
int exitCode;

void setMode3() {
    if (current->ours)
        current->ours->setMode3();
    picture = Picture{};
}

void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    if (current->ours)
        current->ours->putCells(column, row, characters, count, attribute);
    if (mirror)
        for (uint8_t i = 0; i < count && column + i < ScreenEncoding::columns && row < ScreenEncoding::rows; ++i)
            picture.cells[row][column + i] = Cell{characters[i], attribute};
}

void scrollUp(uint8_t attribute) {
    if (current->ours)
        current->ours->scrollUp(attribute);
    if (!mirror)
        return;
    for (int row = 0; row + 1 < ScreenEncoding::rows; ++row)
        for (int column = 0; column < ScreenEncoding::columns; ++column)
            picture.cells[row][column] = picture.cells[row + 1][column];
    for (auto& cell : picture.cells[ScreenEncoding::rows - 1])
        cell = Cell{' ', attribute};
}

void setCursorCell(uint8_t column, uint8_t row) {
    if (current->ours)
        current->ours->setCursor(column, row);
    if (mirror && column < ScreenEncoding::columns && row < ScreenEncoding::rows) {
        picture.cursorColumn = column;
        picture.cursorRow = row;
    }
}

void setCursorShape(uint16_t shape) {
    if (current->ours)
        current->ours->setCursorShape(shape);
    picture.cursorVisible = (shape & 0x2000) == 0;
}

void presentTo(bool everyOperation) {
    if (!mirror)
        return;
    for (Peer* peer : current->peers)
        if (peer && peer->everyOperation() == everyOperation)
            peer->present(picture);
}

// The end of one console operation: nothing of ours goes out yet, as on
// the terminal.
void present() { presentTo(true); }

// The program waits for a key: one frame, ours and the peers'.
void frame() {
    if (current->ours)
        current->ours->present(*current->oursOut);
    presentTo(false);
}

// Without a screen of ours: a terminal in light grey on black, cursor on its last row.
FoundScreen foundScreen() {
    if (current->ours)
        return current->ours->foundScreen();
    return FoundScreen{3, 0, static_cast<uint8_t>(ScreenEncoding::rows - 1), 0x07};
}
void beep() {}
uint16_t readKey() {
    frame();
    return current->nextKey();
}
bool breakRaised() { return false; }
void discardKeys() {}
uint16_t equipmentFlags() { return 0x0020; }   // 80x25 colour

// No colour file: every run starts from the default colours, wherever the
// benchmark is started.
int openRead(const char*) { return -1; }
uint16_t read(int, uint8_t*, uint16_t) { return 0; }
void close(int) {}
int beginReplace(const char*) { return -1; }
bool write(int, const uint8_t*, uint16_t) { return false; }
bool commitReplace(int) { return false; }
void abandonReplace(int) {}

// The program's frames hold nothing to destroy, so a run ends by jumping
// out of them.
void exitProgram(uint8_t code) {
    frame();
    exitCode = code;
    std::longjmp(runEnded, 1);
}

const Platform platform = {
    {foundScreen, setMode3, putCells, scrollUp, setCursorCell, setCursorShape, beep, present,
     readKey, breakRaised, discardKeys, equipmentFlags},
    {openRead, read, close, beginReplace, write, commitReplace, abandonReplace},
    exitProgram,
};

}  // namespace

int run(const Setup& setup) {
    current = &setup;
    mirror = setup.peers[0] || setup.peers[1];
    picture = Picture{};
    picture.cursorRow = ScreenEncoding::rows - 1;
    if (setjmp(runEnded) == 0)
        runPelcfg(platform);
    current = nullptr;
    return exitCode;
}

void stop() {
    exitCode = -1;
    std::longjmp(runEnded, 1);
}

const Picture& lastPicture() { return picture; }

uint16_t keyWord(char key) {
    struct Scan {
        char key;
        uint8_t code;
    };
    static const Scan scans[] = {{'a', 0x1E}, {'b', 0x30}, {'c', 0x2E}, {'d', 0x20}, {'e', 0x12},
                                 {'l', 0x26}, {'n', 0x31}, {'x', 0x2D}, {'\x1b', 0x01}};
    for (const Scan& scan : scans)
        if (scan.key == key)
            return static_cast<uint16_t>(scan.code << 8 | static_cast<uint8_t>(key));
    return static_cast<uint8_t>(key);
}

}  // namespace BenchConsole
