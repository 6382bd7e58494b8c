// The menu texts and the key loop.
#pragma once

#include <cstdint>

// Returns when the user leaves: S after a successful save, or ESC with no
// unsaved changes or with the quit prompt answered Y.
void runMenu();

// The answer to the quit prompt, program-wide.
extern uint8_t quitAnswer;
