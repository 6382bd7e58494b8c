// SPDX-License-Identifier: MIT
// The console device on /dev/tty: its state, the ConsoleDevice operations
// with the key loop that ties the rest together, and the terminal taken at
// the start and handed back at the end. What the loop calls on lives in
// files of its own; console_state.h names them.
#include "platform/posix/console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/console_state.h"

namespace Posix {

namespace Console {

Terminal state;

namespace {

// Bytes per read: each decodes to at most three keys, which the queue holds.
constexpr unsigned readSize = 64;
static_assert(3 * readSize <= KeyQueue::size, "one read's keys fit the queue");

void queueKeys(const KeyDecoding::Keys& keys) {
    for (uint8_t i = 0; i < keys.count; ++i)
        state.keys.push(keys.words[i]);
}

// The terminal hung up or failed: end the run the way Ctrl-Break does.
void terminalGone() { state.breakFlag = 1; }

void readBytes() {
    uint8_t bytes[readSize];
    const ssize_t count = read(state.fd, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        terminalGone();
        return;
    }
    const uint64_t now = nowMs();   // bytes read together arrived together
    for (ssize_t i = 0; i < count; ++i)
        queueKeys(state.decoder.feed(bytes[i], now));
}

// --- the ConsoleDevice operations

FoundScreen foundScreen() { return state.screen->foundScreen(); }
void setMode3() { state.screen->setMode3(); }
void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    state.screen->putCells(column, row, characters, count, attribute);
}
void scrollUp(uint8_t attribute) { state.screen->scrollUp(attribute); }
void setCursorCell(uint8_t column, uint8_t row) { state.screen->setCursor(column, row); }
void setCursorShape(uint16_t shape) { state.screen->setCursorShape(shape); }
void beep() { state.output += '\a'; }
// One frame per key: what the operations drew goes out when the program
// waits for a key (readKey) or ends (the hand-back), never in between.
void present() {}

// The key loop. Each pass asks, in this order:
//  1. a suspend (Ctrl-Z, SIGTSTP), unless a break is up, which ends the
//     run instead: the terminal handed back, then the stop;
//  2. a continue (SIGCONT, also the one that ends our own stop): raw mode
//     and the whole screen again once the job is in the foreground, the
//     terminal untouched until then;
//  3. a break while the terminal is handed back or another job's: the run
//     ends without a byte more to the terminal;
//  4. a resize: the frame for the new size;
//  5. the keys queued, through the notice's key rule (nextKey); with a
//     break up the word means nothing, as the caller asks breakRaised first;
//  6. the frame the program waits on, then a break that came while it was
//     written;
//  7. the wait for the terminal's bytes, a signal's wake-up or the
//     decoder's deadline for an unfinished sequence; then around again.
// The order is the contract. The stop and its continue come before
// anything is drawn, so that no frame goes to a terminal handed back, nor
// from the background, where a change of modes would stop the job and its
// bytes would land among the shell's lines; for the same reason a break
// that came meanwhile (kill %1 sends SIGTERM, then SIGCONT) is seen right
// after them. The size is noted before a key is taken, since it decides
// whether the notice stands in for the screen, and so which keys count.
// Keys typed ahead come before the frame, so that a burst of them is drawn
// once, after the last; and the frame comes before the wait, so that the
// screen shows what the program drew while it waits for the next key.
uint16_t readKey() {
    for (;;) {
        if (state.suspendFlag && !state.breakFlag)
            suspend();
        if (state.continueFlag)
            resume();
        if (state.breakFlag && (state.handedBack || !inForeground()))
            return 0;   // ends without a word more to the terminal
        if (state.resizeFlag)
            flush();   // repaints for the new size
        uint16_t key;
        if (state.screen->nextKey(state.keys, key))
            return key;
        // The frame the program waits on; a break while it is written (the
        // terminal not taking output) is seen before the wait.
        flush();
        if (state.breakFlag)
            return 0;
        int timeout = -1;
        if (state.decoder.waiting()) {
            const uint64_t now = nowMs(), deadline = state.decoder.deadline();
            timeout = deadline > now ? static_cast<int>(deadline - now) : 0;
        }
        struct pollfd fds[2] = {{state.fd, POLLIN, 0}, {state.wakePipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            terminalGone();
            continue;
        }
        if (ready > 0 && (fds[1].revents & POLLIN))
            drainWakePipe();
        if (ready > 0 && (fds[0].revents & POLLIN))
            readBytes();
        else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
            terminalGone();
        queueKeys(state.decoder.advance(nowMs()));
    }
}

bool breakRaised() { return state.breakFlag != 0; }

void discardKeys() {
    state.keys.clear();
    state.decoder.reset();
    if (!state.handedBack && inForeground())
        tcflush(state.fd, TCIFLUSH);
}

uint16_t equipmentFlags() { return state.equipment; }

const ConsoleDevice terminalConsole = {
    foundScreen, setMode3, putCells, scrollUp, setCursorCell,
    setCursorShape, beep, present, readKey, breakRaised, discardKeys, equipmentFlags,
};

}  // namespace

// --- the terminal taken and handed back

// Every byte is a key, Ctrl-S included, except the terminal's own signal
// keys (Ctrl-C, Ctrl-\, Ctrl-Z), which keep their signals; output goes out
// as written (the device sends its own CR).
struct termios rawModes(const struct termios& found) {
    struct termios raw = found;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// A stop in the middle (the job was sent to the background, and
// SIGTTOU stopped it until fg) comes back as EINTR: then it is tried again.
int setModes(const struct termios& modes) {
    int result;
    do
        result = tcsetattr(state.fd, TCSANOW, &modes);
    while (result != 0 && errno == EINTR && !state.breakFlag);
    return result;
}

namespace {

// tcsetattr reports success when it made any one of the changes: only
// reading the modes back tells whether the terminal took all of them.
bool modesTook(const struct termios& wanted) {
    struct termios now;
    if (tcgetattr(state.fd, &now) != 0)
        return false;
    const tcflag_t characterSize = CSIZE | PARENB;
    return now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag &&
           (now.c_cflag & characterSize) == (wanted.c_cflag & characterSize) &&
           now.c_cc[VMIN] == wanted.c_cc[VMIN] && now.c_cc[VTIME] == wanted.c_cc[VTIME];
}

bool takeModes(std::string& problem) {
    const struct termios raw = rawModes(state.foundModes);
    // Started in the background (pelcfg &), the system stops it here until fg.
    if (setModes(raw) != 0) {
        problem = std::string("the terminal refuses raw mode (") + std::strerror(errno) + ")";
        return false;
    }
    state.modesTaken = true;   // from here on, whatever it took is undone
    state.rawSet = 1;
    if (!modesTook(raw)) {
        problem = "the terminal refuses raw mode";
        return false;
    }
    return true;
}

void closeOnce(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The one way back, from a failed opening as from the end of a run: each
// thing held is handed back and forgotten.
void release() {
    // Handed back at a suspend, or in the background: the terminal is the
    // shell's now, and stays as it is.
    const bool terminalOurs = state.fd >= 0 && !state.handedBack && inForeground();
    if (state.opened && state.screen && terminalOurs)
        writeHandBack();
    state.opened = false;
    state.output.clear();
    state.screen.reset();
    if (state.modesTaken && !terminalOurs) {
        state.rawSet = 0;
        state.modesTaken = false;
    }
    if (state.modesTaken) {
        // Keys typed but not read are dropped with the modes, so that
        // nothing of an escape sequence or a paste lands in the shell.
        dropInputArriving();
        tcsetattr(state.fd, TCSAFLUSH, &state.foundModes);
        state.rawSet = 0;
        state.modesTaken = false;
    }
    const int wakeWrite = state.wakePipe[1];
    state.wakePipe[1] = -1;   // before the close: a late signal must not write to a reused descriptor
    closeOnce(state.wakePipe[0]);
    if (wakeWrite >= 0)
        close(wakeWrite);
    closeOnce(state.fd);
}

// Raw mode comes last, when nothing is left that could fail or stop the
// program before a handler is there to hand the terminal back.
bool acquire(std::string& problem) {
    // Non-blocking, so that a terminal that stopped reading is waited for
    // in poll(), where signals are seen.
    state.fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (state.fd < 0) {
        problem = std::string("no terminal to run on (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    if (tcgetattr(state.fd, &state.foundModes) != 0) {
        problem = std::string("/dev/tty is not a terminal (") + std::strerror(errno) + ")";
        return false;
    }
    if (!makeWakePipe()) {
        problem = std::string("cannot make a pipe (") + std::strerror(errno) + ")";
        return false;
    }
    catchSignals();
    state.decoder.setEscapeDelay(KeyDecoding::escapeDelayFrom(std::getenv("ESCDELAY")));

    // Fewer than 8 colours: the program's monochrome adapter.
    const Terminfo::Capabilities found = Terminfo::capabilities(state.fd);
    state.equipment = found.colours < 8 ? 0x0030 : 0x0020;
    state.screen.emplace(styleFor(found));
    noteTerminalSize();

    if (!takeModes(problem))
        return false;
    state.opened = true;
    return true;
}

}  // namespace

}  // namespace Console

bool openTerminal(std::string& problem) {
    if (Console::acquire(problem))
        return true;
    Console::release();
    return false;
}

const ConsoleDevice& consoleDevice() { return Console::terminalConsole; }

void restoreTerminal() { Console::release(); }

}  // namespace Posix
