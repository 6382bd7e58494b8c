// SPDX-License-Identifier: MIT
// The console device's signals. A handler only sets its flag and writes a
// byte to the wake pipe, which brings a waiting readKey (or a write that
// waits for the terminal) back into the program's own flow, where the flag
// is acted on. The one exception is a fault, after which there is no flow
// to come back to.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/console_state.h"

namespace Posix::Console {

namespace {

void wake() {
    const int saved = errno;
    const char byte = 0;
    if (state.wakePipe[1] >= 0 && write(state.wakePipe[1], &byte, 1) < 0) {
        // Full: a wake-up is pending already.
    }
    errno = saved;
}

void onBreak(int) {
    state.breakFlag = 1;
    wake();
}

void onResize(int) {
    state.resizeFlag = 1;
    wake();
}

void onSuspend(int) {
    state.suspendFlag = 1;
    wake();
}

void onContinue(int) {
    state.continueFlag = 1;
    wake();
}

// A fault (or its signal sent from outside): the program cannot go on to
// its normal way out, so the handler itself hands back what it safely can,
// and the signal then does what it does by default.
void onFault(int signal) {
    if (state.rawSet) {
        // Pastes unmarked again; below row 24, as every way out leaves it,
        // in the terminal's colours.
        static const char reset[] = "\x1b[?2004l\x1b[24H\x1b[0m\r\n\x1b[K\x1b[?25h";
        if (state.screen && state.screen->fullScreen() && write(state.fd, reset, sizeof reset - 1) < 0) {
            // Nothing more can be done for the screen.
        }
        tcsetattr(state.fd, TCSANOW, &state.foundModes);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A disposition of SIG_IGN was chosen by whoever started us (nohup): keep it.
void catchSignal(int signal, void (*handler)(int)) {
    struct sigaction found;
    if (sigaction(signal, nullptr, &found) != 0 || found.sa_handler == SIG_IGN)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a waiting poll must come back
    sigaction(signal, &action, nullptr);
}

}  // namespace

bool makeWakePipe() {
    if (pipe(state.wakePipe) != 0)
        return false;
    for (int fd : state.wakePipe)
        if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            return false;
    return true;
}

// Every signal whose default ends the process is a Ctrl-Break: the run ends
// the normal way, the terminal handed back, a save under way finished or
// abandoned. Ctrl-C and Ctrl-\ come as SIGINT and SIGQUIT.
void catchSignals() {
    static const int breaks[] = {
        SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
#ifdef SIGVTALRM
        SIGVTALRM,
#endif
#ifdef SIGPROF
        SIGPROF,
#endif
#ifdef SIGXCPU
        SIGXCPU,
#endif
#ifdef SIGPOLL
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGLOST
        SIGLOST,
#endif
    };
    for (int signal : breaks)
        catchSignal(signal, onBreak);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        catchSignal(signal, onBreak);
#endif
    static const int faults[] = {
        SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
#ifdef SIGTRAP
        SIGTRAP,
#endif
#ifdef SIGSYS
        SIGSYS,
#endif
#ifdef SIGEMT
        SIGEMT,
#endif
    };
    for (int signal : faults)
        catchSignal(signal, onFault);
    catchSignal(SIGTSTP, onSuspend);
    catchSignal(SIGCONT, onContinue);
    catchSignal(SIGWINCH, onResize);
}

void drainWakePipe() {
    char bytes[64];
    while (read(state.wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace Posix::Console
