// SPDX-License-Identifier: MIT
// The menu texts and the key loop.
#pragma once

namespace Menu {

// Returns when the user leaves: S after a successful save, or ESC with no
// unsaved changes or with the quit prompt answered Y.
void runMenu();

}  // namespace Menu
