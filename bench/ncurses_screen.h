// The same picture handed to ncurses, which writes to a pipe that counts
// its bytes: the peer that any full-screen terminal program could use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_console.h"

struct screen;   // ncurses' SCREEN

namespace NcursesScreen {

// One ncurses screen for one run of the program, on the terminfo entry
// `terminal` (it must know 16 colours), 80x25. Refreshes at every present.
class Device : public BenchConsole::Peer {
public:
    // `copy`: where to keep a copy of every byte, or nullptr.
    explicit Device(const char* terminal, std::string* copy = nullptr);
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
