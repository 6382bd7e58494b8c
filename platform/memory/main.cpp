// SPDX-License-Identifier: MIT
// The whole program, run headless on the in-memory console as the test has
// prepared it, ending without ending the test process.
#include <csetjmp>

#include "platform/memory/console.h"

namespace Memory {

namespace {

std::jmp_buf runEnded;
int exitCode;

// The program's frames hold nothing to destroy, so jumping out of them is
// how the run ends.
void exitProgram(uint8_t code) {
    exitCode = code;
    std::longjmp(runEnded, 1);
}

void outOfKeys() {
    exitCode = -1;
    std::longjmp(runEnded, 1);
}

}  // namespace

int runProgram(const FileServices& files) {
    state().outOfKeys = outOfKeys;
    static Platform platform;
    platform = Platform{consoleDevice(), files, exitProgram};
    if (setjmp(runEnded) == 0)
        runPelcfg(platform);
    return exitCode;
}

}  // namespace Memory
