// SPDX-License-Identifier: MIT
// Inside the console device on /dev/tty: its one state record, and what
// its files ask of each other. Only those files include this.
//
//   console.cpp       the state, the ConsoleDevice with its key loop, and
//                     the terminal taken (raw mode) and handed back
//   signals.cpp       the handlers, which only set a flag and wake the loop
//   output.cpp        writing a frame out, paced by what the terminal takes
//   job_control.cpp   the foreground, suspend and resume
//   paste.cpp         bracketed paste, and a paste still on its way at the end
//   style.cpp         the encoder's style from terminfo and the locale
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>
#include <time.h>

#include "platform/posix/key_decoder.h"
#include "platform/posix/terminfo.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/terminal_screen.h"

namespace Posix::Console {

// Everything the device holds, in one place, so that one function can hand
// all of it back however far the opening got.
struct Terminal {
    int fd = -1;
    struct termios foundModes;
    bool modesTaken = false;   // raw mode is set and must be undone
    bool opened = false;       // the program may have drawn: leave() owes the terminal its bytes
    // Suspended: the terminal was handed back as at the end of a run, and
    // nothing is written to it or asked of it until the run takes it again.
    bool handedBack = false;
    std::optional<TerminalScreen::Screen> screen;
    std::string output;
    uint64_t outputGiveUpAt = 0;   // after a break: the end of the wait for a terminal that takes nothing
    KeyDecoding::Decoder decoder;
    KeyQueue keys;
    uint16_t equipment = 0;

    // Signal handlers only set a flag and write to the pipe, which wakes a
    // waiting readKey; everything else happens in the program's own flow.
    int wakePipe[2] = {-1, -1};
    volatile sig_atomic_t breakFlag = 0;
    volatile sig_atomic_t resizeFlag = 0;
    volatile sig_atomic_t suspendFlag = 0;    // Ctrl-Z, SIGTSTP
    volatile sig_atomic_t continueFlag = 0;   // SIGCONT: the terminal may have been used meanwhile
    // What a crashing program must still hand back, read by its handler.
    volatile sig_atomic_t rawSet = 0;
    // The terminal marks pastes (bracketed paste), so that the decoder can
    // drop them: on while the program's screen is up.
    bool pasteMarked = false;
};

extern Terminal state;

inline uint64_t nowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

// console.cpp: raw mode, and setting modes through a stop.
struct termios rawModes(const struct termios& found);
int setModes(const struct termios& modes);

// signals.cpp
bool makeWakePipe();
void catchSignals();
void drainWakePipe();

// output.cpp
void noteTerminalSize();
void flush();
void writeHandBack();

// job_control.cpp
bool inForeground();
void suspend();
void resume();

// paste.cpp
void markPastes();
void unmarkPastes();
void dropInputArriving();

// style.cpp
ScreenEncoding::Style styleFor(const Terminfo::Capabilities& found);

}  // namespace Posix::Console
