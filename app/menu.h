// SPDX-License-Identifier: MIT
// The menu texts and the key loop.
#pragma once

#include <cstdint>

namespace Menu {

// Returns when the user leaves: S after a successful save, or ESC with no
// unsaved changes or with the quit prompt answered Y. After a failed save
// it shows "Error saving PEL.CFG" on row 24 and ends the run through
// endRun with exit code 1; endRun does not return.
void runMenu(void (*endRun)(uint8_t code));

}  // namespace Menu
