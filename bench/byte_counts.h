// SPDX-License-Identifier: MIT
// Bytes sent to the terminal for a key script, by our terminal screen and
// by the peers, all fed the same frames in one run of the program. Only
// what follows the start-up screen (and the script's setup keys) counts,
// except in the start-up script, where the start-up screen is what counts.
#pragma once

#include <cstdint>
#include <string>

#include "bench/bench_console.h"
#include "bench/key_scripts.h"
#include "platform/terminal/screen_encoder.h"

namespace ByteCounts {

struct Counts {
    unsigned keys = 0;   // keys measured (1 for the start-up screen)
    uint64_t ours = 0;
    uint64_t naive = 0;
    uint64_t ncurses = 0;
    bool ncursesRan = false;   // false: ncurses could not set up its screen
    unsigned oursFrames = 0;   // frames of ours that sent anything: write() calls
    // Everything sent from the start of the run, and where the measured keys
    // begin in it, so that what each costs can be looked at and what it
    // draws checked.
    std::string oursStream, ncursesStream;
    size_t oursMeasuredFrom = 0, ncursesMeasuredFrom = 0;
    // What the program had asked the screen to show when the script ended.
    BenchConsole::Picture picture;
};

// Ours in the given style; ncurses on `terminal` in the same colours (the
// sixteen ANSI ones, or the 256-colour palette's for the other two modes).
Counts measure(const KeyScripts::Script& script, ScreenEncoding::Style style,
               const char* terminal = "xterm-256color");

// The style the program takes on xterm-256color in a UTF-8 locale: the
// 256-colour palette, UTF-8, no REP.
ScreenEncoding::Style defaultStyle(ScreenEncoding::ColourMode colours = ScreenEncoding::ColourMode::Indexed256);

}  // namespace ByteCounts
