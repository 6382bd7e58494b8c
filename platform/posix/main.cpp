// pelcfg on a terminal: the terminal device, real files in the current
// directory, and the process exit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/console.h"
#include "platform/posix/files.h"

namespace {

// Every end of a run comes here: what was taken over from the system is
// handed back first, then the process ends.
[[noreturn]] void exitProgram(uint8_t code) {
    Posix::restoreTerminal();
    std::exit(code);
}

}  // namespace

int main() {
    std::string problem;
    if (!Posix::openTerminal(problem)) {
        std::fprintf(stderr, "pelcfg: %s\n", problem.c_str());
        return 1;
    }
    const Platform platform = {Posix::consoleDevice(), Posix::fileServices(), exitProgram};
    runPelcfg(platform);
}
