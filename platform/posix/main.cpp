// pelcfg on a terminal: the terminal device, real files in the current
// directory, and the process exit.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_exit.h"
#include "platform/posix/files.h"
#include "platform/posix/console.h"

int main() {
    std::string problem;
    if (!Posix::openTerminal(problem)) {
        std::fprintf(stderr, "pelcfg: %s\n", problem.c_str());
        return 1;
    }
    Posix::setHandBack(Posix::restoreTerminal);
    const Platform platform = {Posix::consoleDevice(), Posix::fileServices(), Posix::exitProgram};
    runPelcfg(platform);
}
