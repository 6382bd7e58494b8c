// pelcfg on a terminal: the terminal device, real files in the current
// directory, and the process exit.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_exit.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/terminal_device.h"

int main() {
    std::string problem;
    if (!TerminalDevice::open(problem)) {
        std::fprintf(stderr, "pelcfg: %s\n", problem.c_str());
        return 1;
    }
    PosixExit::setHandBack(TerminalDevice::restore);
    const Platform platform = {TerminalDevice::device(), posixFileServices, PosixExit::exitProgram};
    runPelcfg(platform);
}
