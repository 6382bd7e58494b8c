// pelcfg on a terminal: the terminal device, real files in the current
// directory, and the process exit.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_exit.h"
#include "platform/posix/files.h"
#include "platform/posix/console.h"

namespace {

// The terminal first, then why a save failed, on a line of its own below
// the screen, which keeps its failure display.
void handBack() {
    Posix::restoreTerminal();
    if (const char* why = Posix::saveFailure())
        std::fprintf(stderr, "pelcfg: cannot save PEL.CFG: %s\n", why);
}

}  // namespace

int main() {
    std::string problem;
    if (!Posix::openTerminal(problem)) {
        std::fprintf(stderr, "pelcfg: %s\n", problem.c_str());
        return 1;
    }
    Posix::setHandBack(handBack);
    Posix::setReadStop(Posix::consoleDevice().breakRaised);
    const Platform platform = {Posix::consoleDevice(), Posix::fileServices(), Posix::exitProgram};
    runPelcfg(platform);
}
