// SPDX-License-Identifier: MIT
// The console device under the shell's job control: the terminal is the
// foreground job's, Ctrl-Z hands it back and stops, and SIGCONT takes it
// again only once it is ours.
#include <csignal>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/console_state.h"

namespace Posix::Console {

namespace {

// The stop that SIGTSTP makes by default, with the terminal handed back.
// (In an orphaned process group the system does not stop the process, and
// the run goes on.)
void stopHere() {
    state.suspendFlag = 0;
    struct sigaction stop, mine;
    std::memset(&stop, 0, sizeof stop);
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &mine);
    std::raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    state.continueFlag = 1;
}

// How often a job waiting in the background looks whether the terminal is
// its own again, should the shell give it back without a SIGCONT.
constexpr int backgroundCheckMs = 500;

}  // namespace

// The job's process group owns the terminal. A job in the background must
// not touch it: the system would stop it for a change of modes, and what
// it wrote would land among the shell's lines. Where the terminal cannot
// say (it hung up), the next read or write finds that out.
bool inForeground() {
    const pid_t owner = tcgetpgrp(state.fd);
    return owner < 0 || owner == getpgrp();
}

// Ctrl-Z: the terminal handed back as at the end of a run, then the stop.
void suspend() {
    state.suspendFlag = 0;
    writeHandBack();
    dropInputArriving();
    tcsetattr(state.fd, TCSADRAIN, &state.foundModes);
    state.rawSet = 0;
    state.handedBack = true;
    stopHere();
}

// Going on after a stop. With a break pending (kill %1 sends SIGTERM, then
// SIGCONT) the run ends at once, without touching the terminal: the modes
// stay as they were handed back, and no frame follows them. In the
// background (bg, or kill %1 of a job that stays there) it waits, the
// terminal untouched, until it is in the foreground again. Then raw mode
// again, and the whole screen, which the shell has written over meanwhile.
void resume() {
    state.continueFlag = 0;
    while (!state.breakFlag && !inForeground()) {
        if (state.suspendFlag)
            stopHere();   // kill -TSTP while it waits: the terminal was never taken back
        struct pollfd wakeUp = {state.wakePipe[0], POLLIN, 0};
        if (poll(&wakeUp, 1, backgroundCheckMs) > 0)
            drainWakePipe();
    }
    state.continueFlag = 0;
    if (state.breakFlag)
        return;
    if (setModes(rawModes(state.foundModes)) == 0)
        state.rawSet = 1;
    state.handedBack = false;
    state.pasteMarked = false;   // marked again with the repaint: a shell may have unmarked them
    noteTerminalSize();
    state.screen->repaint();
    flush();
}

}  // namespace Posix::Console
