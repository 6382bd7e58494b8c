// SPDX-License-Identifier: MIT
// The simplest full-screen device: at the end of every console operation it
// draws all 2000 cells again from the top-left corner, each in its
// attribute, as a program that keeps no copy of what the terminal shows and
// no notion of when the program waits must.
#pragma once

#include <string>

#include "bench/bench_console.h"

namespace NaiveScreen {

// Appends one whole redraw in 16 colours: cursor hidden, home, then every
// cell row by row (the terminal's automatic margin takes each row on to the
// next), a full SGR wherever the attribute differs from the cell before,
// then the cursor where it shows.
void appendRedraw(const BenchConsole::Picture& picture, std::string& out);

class Device : public BenchConsole::Peer {
public:
    void present(const BenchConsole::Picture& picture) override;
    uint64_t bytesSent() const override { return sent; }
    bool everyOperation() const override { return true; }

private:
    std::string buffer;
    uint64_t sent = 0;
};

}  // namespace NaiveScreen
