// SPDX-License-Identifier: MIT
// The fixed key scripts that every figure of the benchmark is measured on,
// with the byte target of each against ncurses refreshed once per key.
#pragma once

#include <cstddef>

namespace KeyScripts {

struct Script {
    const char* id;     // for test names
    const char* name;
    const char* setup;   // pressed after start-up and not counted
    const char* keys;    // the keys measured; none: the start-up screen itself
    // At most this share of ncurses' bytes, in the mode the program picks for
    // xterm-256color in a UTF-8 locale; 0: no bytes at all, as nothing
    // changes on the screen.
    double target;
    // The fewest bytes per key any stream of moves, ECH, REP, EL and SGR
    // (16-colour) was found to take for these frames: the scale; 0 unknown.
    unsigned fewest;
};

// ESC is '\x1b'.
inline constexpr Script all[] = {
    // The box's borders and the title's underline go glyph by glyph, 290
    // bytes, as ncurses sends them too: neither repeats in UTF-8.
    {"StartUp", "start-up", "", "", 0.70, 1022},
    {"NoChange", "x (changes nothing)", "", "x", 0, 0},
    {"A", "A", "", "a", 0.75, 43},
    {"B", "B", "", "b", 0.75, 36},
    {"C", "C", "", "c", 0.90, 459},
    {"D", "D", "", "d", 0.80, 389},
    {"E", "E", "", "e", 0.75, 23},
    {"LAfterACE", "L (after A, C, E)", "ace", "l", 0.90, 496},
    {"EscPromptAppears", "ESC (prompt appears)", "c", "\x1b", 0.75, 65},
    {"NPromptAnswered", "n (prompt answered)", "c\x1b", "n", 0.75, 36},
    {"SixteenC", "16 x C", "", "cccccccccccccccc", 0.90, 0},
};
inline constexpr size_t count = sizeof all / sizeof all[0];

// Keys measured, and at least 1 for the start-up screen.
inline unsigned keysOf(const Script& script) {
    unsigned n = 0;
    for (const char* key = script.keys; *key; ++key)
        ++n;
    return n == 0 ? 1 : n;
}

}  // namespace KeyScripts
