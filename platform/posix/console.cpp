// SPDX-License-Identifier: MIT
#include "platform/posix/console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/key_decoder.h"
#include "platform/posix/locale_codeset.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/posix/terminfo.h"

namespace Posix {

namespace {

// Bytes per read: each decodes to at most three keys, which the queue holds.
constexpr unsigned readSize = 64;
static_assert(3 * readSize <= KeyQueue::size, "one read's keys fit the queue");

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

constexpr char pasteMarksOn[] = "\x1b[?2004h";
constexpr char pasteMarksOff[] = "\x1b[?2004l";

Terminal state;

void queueKeys(const KeyDecoding::Keys& keys) {
    for (uint8_t i = 0; i < keys.count; ++i)
        state.keys.push(keys.words[i]);
}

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

uint64_t nowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

void drainWakePipe() {
    char bytes[64];
    while (read(state.wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// How long output still waits, all writes together, for a terminal that
// takes none once a break is up: the run must end even where the terminal
// stopped reading.
constexpr uint64_t breakPatienceMs = 200;

// How long to sleep when the terminal says it can take output and then
// takes none (its output suspended): poll() cannot wait for that.
constexpr int suspendedOutputRetryMs = 10;

// The terminal does not block: a full terminal is waited for in poll(),
// where a signal's wake-up comes through.
void writeAll(const std::string& bytes) {
    size_t done = 0;
    bool saidWritable = false;
    while (done < bytes.size()) {
        const ssize_t written = write(state.fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            saidWritable = false;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return;   // the terminal is gone; nothing more can be shown
        int timeout = -1;
        if (state.breakFlag) {
            const uint64_t now = nowMs();
            if (state.outputGiveUpAt == 0)
                state.outputGiveUpAt = now + breakPatienceMs;
            if (now >= state.outputGiveUpAt)
                return;
            timeout = static_cast<int>(state.outputGiveUpAt - now);
        }
        struct pollfd fds[2] = {{state.fd, POLLOUT, 0}, {state.wakePipe[0], POLLIN, 0}};
        if (saidWritable) {
            fds[0].fd = -1;   // poll() skips it: only a signal, or the retry, ends the wait
            timeout = timeout < 0 || timeout > suspendedOutputRetryMs ? suspendedOutputRetryMs : timeout;
        }
        const int ready = poll(fds, 2, timeout);
        if (ready > 0 && (fds[1].revents & POLLIN))
            drainWakePipe();
        saidWritable = ready > 0 && (fds[0].revents & POLLOUT);
    }
}

void noteTerminalSize() {
    struct winsize size;
    if (ioctl(state.fd, TIOCGWINSZ, &size) == 0)
        state.screen->setTerminalSize(size.ws_col, size.ws_row);
    else
        state.screen->setTerminalSize(0, 0);
}

void flush() {
    if (state.handedBack)
        return;   // no frame after the modes went back
    if (state.resizeFlag) {
        state.resizeFlag = 0;
        noteTerminalSize();
    }
    // Line mode reads no key: only the full screen has pastes marked.
    if (!state.pasteMarked && state.screen->fullScreen()) {
        state.output += pasteMarksOn;
        state.pasteMarked = true;
    }
    state.screen->present(state.output);
    writeAll(state.output);
    state.output.clear();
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

// The job's process group owns the terminal. A job in the background must
// not touch it: the system would stop it for a change of modes, and what
// it wrote would land among the shell's lines. Where the terminal cannot
// say (it hung up), the next read or write finds that out.
bool inForeground() {
    const pid_t owner = tcgetpgrp(state.fd);
    return owner < 0 || owner == getpgrp();
}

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

// The last bytes of the program's output: pastes unmarked, then the
// screen's hand-back, which the shell's lines follow.
void writeHandBack() {
    if (state.pasteMarked)
        state.output += pasteMarksOff;
    state.pasteMarked = false;
    state.screen->leave(state.output);
    writeAll(state.output);
    state.output.clear();
}

// The longest a hand-back waits for the rest of a paste.
constexpr uint64_t pasteArrivingLimitMs = 2000;

// At a hand-back, a paste may still be on its way: the flush of input
// typed ahead takes only what has come, and the rest would reach the
// shell, where every line runs as a command. So what has come is read
// (a paste may have begun in it), and a paste or mouse report begun is
// read to its end and dropped; the wait for its next byte is the
// decoder's, and all of it at most pasteArrivingLimitMs. Pastes made
// after the marks went off are the shell's.
void dropInputArriving() {
    const uint64_t giveUpAt = nowMs() + pasteArrivingLimitMs;
    for (;;) {
        uint64_t now = nowMs();
        state.decoder.advance(now);   // a report whose end never came ends here
        if (now >= giveUpAt)
            return;
        int timeout = 0;
        if (state.decoder.insideReport()) {
            const uint64_t until = state.decoder.deadline() < giveUpAt ? state.decoder.deadline() : giveUpAt;
            timeout = until > now ? static_cast<int>(until - now) : 0;
        }
        struct pollfd terminal = {state.fd, POLLIN, 0};
        const int ready = poll(&terminal, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && state.decoder.insideReport())
            continue;
        if (ready <= 0 || !(terminal.revents & POLLIN))
            return;
        uint8_t bytes[1024];
        const ssize_t count = read(state.fd, bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            return;
        now = nowMs();
        for (ssize_t i = 0; i < count; ++i)
            state.decoder.feed(bytes[i], now);
    }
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

// How often a job waiting in the background looks whether the terminal is
// its own again, should the shell give it back without a SIGCONT.
constexpr int backgroundCheckMs = 500;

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

bool utf8Locale() {
    const char* loaded = std::setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : nullptr;
    return LocaleCodeset::isUtf8(loaded, std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

ScreenEncoding::Style styleFor(const Terminfo::Capabilities& found) {
    ScreenEncoding::Style style;
    style.colours = Terminfo::colourMode(found.colours, std::getenv("COLORTERM"), std::getenv("STY"));
    // Box drawing needs a UTF-8 locale; elsewhere ASCII stand-ins.
    const bool utf8 = utf8Locale();
    style.glyphs = utf8 ? Glyphs::Set::Utf8 : Glyphs::Set::Ascii;
    // REP only where the terminal surely repeats what it is given. A repeat
    // of a character outside ASCII is undefined in practice (tmux repeats
    // only ASCII, mosh nothing, and both call themselves xterm-256color,
    // also where TMUX does not reach, as over ssh), so in a UTF-8 locale,
    // where mosh always runs, there is none, as ncurses has it; elsewhere
    // every glyph is ASCII. GNU screen repeats nothing, whatever its TERM.
    style.repeat = found.repeat && !utf8 && !std::getenv("STY");
    // Without bce every blank is drawn, as a space in its colours.
    style.backColourErase = found.backColourErase;
    return style;
}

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

bool makeWakePipe() {
    if (pipe(state.wakePipe) != 0)
        return false;
    for (int fd : state.wakePipe)
        if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            return false;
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

bool openTerminal(std::string& problem) {
    if (acquire(problem))
        return true;
    release();
    return false;
}

const ConsoleDevice& consoleDevice() { return terminalConsole; }

void restoreTerminal() { release(); }

}  // namespace Posix
