/*
 * Runs the one registered hand-back function, if set, then exits.
 */
#include "platform/posix/posix_exit.h"

#include <cstdlib>

namespace Posix {

namespace {
void (*handBackFunction)() = nullptr;
}

void setHandBack(void (*handBack)()) { handBackFunction = handBack; }

void exitProgram(uint8_t code) {
    void (*handBack)() = handBackFunction;
    // Cleared before the call, so that exitProgram entered again skips it.
    handBackFunction = nullptr;
    if (handBack)
        handBack();
    std::exit(code);
}

}  // namespace Posix
