// Bytes sent to the terminal for a key script, by our terminal screen and
// by the peers, all fed the same screens in one run of the program. Only
// what follows the start-up screen (and the script's setup keys) counts.
#pragma once

#include <cstdint>
#include <string>

#include "bench/bench_console.h"
#include "bench/key_scripts.h"
#include "platform/posix/screen_encoder.h"

namespace ByteCounts {

struct Counts {
    unsigned keys = 0;   // keys measured
    uint64_t ours = 0;
    uint64_t naive = 0;
    uint64_t ncurses = 0;
    bool ncursesRan = false;   // false: ncurses could not set up its screen
    // Everything sent from the start of the run, and where the measured keys
    // begin in it, so that what each costs can be looked at and what it
    // draws checked.
    std::string oursStream, ncursesStream;
    size_t oursMeasuredFrom = 0, ncursesMeasuredFrom = 0;
    // What the program had asked the screen to show when the script ended.
    BenchConsole::Picture picture;
};

// Ours in the given colour mode; the peers in 16 colours on `terminal`.
Counts measure(const KeyScripts::Script& script, ScreenEncoding::ColourMode colours,
               const char* terminal = "xterm-256color");

}  // namespace ByteCounts
