// The same picture handed to ncurses, which writes to a pipe that counts
// its bytes: the peer that any full-screen terminal program could use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_console.h"
#include "platform/terminal/screen_encoder.h"

struct screen;   // ncurses' SCREEN

namespace NcursesScreen {

// One ncurses screen for one run of the program, on the terminfo entry
// `terminal`, 80x25, in the colours ours uses: the sixteen ANSI colours, or
// the same 256-colour palette entries (the terminal must know as many).
// Refreshes once per present, that is once per key.
class Device : public BenchConsole::Peer {
public:
    // `copy`: where to keep a copy of every byte, or nullptr.
    Device(const char* terminal, ScreenEncoding::ColourMode colours, std::string* copy = nullptr);
    ~Device() override;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool ready() const { return screen != nullptr; }
    void present(const BenchConsole::Picture& picture) override;
    uint64_t bytesSent() const override { return sent; }

private:
    void drain();

    ::screen* screen = nullptr;
    FILE* output = nullptr;
    FILE* input = nullptr;
    int readEnd = -1;
    BenchConsole::Picture given;   // what has been handed to ncurses so far
    bool givenAny = false;
    bool cursorShown = true;
    uint64_t sent = 0;
    std::string* kept = nullptr;
};

}  // namespace NcursesScreen
