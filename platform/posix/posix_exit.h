// Ending the process: whatever was taken over from the system is handed
// back first, on every way out.
#pragma once

#include <cstdint>

namespace Posix {

// What hands the machine back; called once, just before the process ends.
void setHandBack(void (*handBack)());

[[noreturn]] void exitProgram(uint8_t code);

}  // namespace Posix
