// The fixed key scripts that every figure of the benchmark is measured on.
#pragma once

#include <cstddef>

namespace KeyScripts {

struct Script {
    const char* id;     // for test names
    const char* name;
    const char* setup;   // pressed after start-up and not counted
    const char* keys;    // the keys measured
    bool changesNothing = false;   // on the screen
};

// ESC is '\x1b'. L is pressed after each of A to E has been, so that it has
// colours to restore.
inline constexpr Script all[] = {
    {"NoChange", "x (changes nothing)", "", "x", true},
    {"A", "A", "", "a"},
    {"B", "B", "", "b"},
    {"C", "C", "", "c"},
    {"D", "D", "", "d"},
    {"E", "E", "", "e"},
    {"LAfterAToE", "L (after A-E)", "abcde", "l"},
    {"SixteenC", "16 x C", "", "cccccccccccccccc"},
    {"QuitPromptAnsweredN", "C, ESC, N (quit prompt)", "", "c\x1bn"},
};
inline constexpr size_t count = sizeof all / sizeof all[0];

}  // namespace KeyScripts
