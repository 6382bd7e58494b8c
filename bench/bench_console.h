// The whole program on a console of the benchmark: keys come from the
// benchmark, screen requests go to our terminal screen and, for the byte
// comparison, to peer devices that see the very same picture.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/terminal_screen.h"

namespace BenchConsole {

// What the program has asked the screen to show, kept by the benchmark
// itself so that the peers do not depend on our terminal screen.
struct Picture {
    Cell cells[ScreenEncoding::rows][ScreenEncoding::columns];
    uint8_t cursorColumn = 0, cursorRow = 0;
    bool cursorVisible = true;
};

// Another way of bringing the picture to a terminal, asked at the same points
// as ours: once per key, when the program waits for it, as a curses program
// refreshes in getch(); it counts what it would send.
class Peer {
public:
    virtual ~Peer() = default;
    virtual void present(const Picture& picture) = 0;
    virtual uint64_t bytesSent() const = 0;
    // Asked at the end of every console operation instead: the naive peer.
    virtual bool everyOperation() const { return false; }
};

struct Setup {
    // nullptr: every screen request is dropped, which leaves the cost of
    // the program itself.
    TerminalScreen::Screen* ours = nullptr;
    std::string* oursOut = nullptr;   // our bytes, one frame at every key read
    Peer* peers[2] = {nullptr, nullptr};
    // Asked at every key read: the key word to hand the program, or
    // stop() to end the run there.
    uint16_t (*nextKey)() = nullptr;
};

// Runs the program from its start until nextKey stops it or it exits.
// Returns the exit code, or -1 when stopped.
int run(const Setup& setup);
[[noreturn]] void stop();

// The picture as the last run left it; kept only in runs with a peer.
const Picture& lastPicture();

// Key words as the PC BIOS gives them for ordinary keys.
uint16_t keyWord(char key);

}  // namespace BenchConsole
