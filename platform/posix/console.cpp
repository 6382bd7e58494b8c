#include "platform/posix/console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/key_decoder.h"
#include "platform/posix/terminal_screen.h"
#include "platform/posix/terminfo_colours.h"

namespace Posix {

namespace {

int terminal = -1;
struct termios foundModes;
bool opened = false;

TerminalScreen::Screen* screen;
std::string output;

KeyDecoding::Decoder decoder;
// Decoded keys not yet taken: at most three per byte of one read.
constexpr unsigned readSize = 64;
uint16_t keyQueue[4 * readSize];
unsigned keyHead, keyCount;

uint16_t equipment;

// Signal handlers only set a flag and write to the pipe, which wakes a
// waiting readKey; everything else happens in the program's own flow.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t breakFlag;
volatile sig_atomic_t resizeFlag;

void wake() {
    const int saved = errno;
    const char byte = 0;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // Full: a wake-up is pending already.
    }
    errno = saved;
}

void onBreak(int) {
    breakFlag = 1;
    wake();
}

void onResize(int) {
    resizeFlag = 1;
    wake();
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

uint64_t nowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

void writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(terminal, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            struct pollfd out = {terminal, POLLOUT, 0};
            poll(&out, 1, -1);
        } else {
            return;   // the terminal is gone; nothing more can be shown
        }
    }
}

void noteTerminalSize() {
    struct winsize size;
    if (ioctl(terminal, TIOCGWINSZ, &size) == 0)
        screen->setTerminalSize(size.ws_col, size.ws_row);
    else
        screen->setTerminalSize(0, 0);
}

void flush() {
    if (resizeFlag) {
        resizeFlag = 0;
        noteTerminalSize();
    }
    screen->present(output);
    writeAll(output);
    output.clear();
}

void queueKeys(const KeyDecoding::Keys& keys) {
    for (uint8_t i = 0; i < keys.count && keyCount < sizeof keyQueue / sizeof keyQueue[0]; ++i) {
        keyQueue[(keyHead + keyCount) % (sizeof keyQueue / sizeof keyQueue[0])] = keys.words[i];
        ++keyCount;
    }
}

void drainWakePipe() {
    char bytes[64];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

// The terminal hung up or failed: end the run the way Ctrl-Break does.
void terminalGone() { breakFlag = 1; }

void readBytes() {
    uint8_t bytes[readSize];
    const ssize_t count = read(terminal, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        terminalGone();
        return;
    }
    const uint64_t now = nowMs();   // bytes read together arrived together
    for (ssize_t i = 0; i < count; ++i)
        queueKeys(decoder.feed(bytes[i], now));
}

// --- the ConsoleDevice operations

FoundScreen foundScreen() { return screen->foundScreen(); }
void setMode3() { screen->setMode3(); }
void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    screen->putCells(column, row, characters, count, attribute);
}
void scrollUp(uint8_t attribute) { screen->scrollUp(attribute); }
void setCursor(uint8_t column, uint8_t row) { screen->setCursor(column, row); }
void setCursorShape(uint16_t shape) { screen->setCursorShape(shape); }
void beep() { output += '\a'; }
// One frame per key: what the operations drew goes out when the program
// waits for a key (readKey) or ends (restoreTerminal), never in between.
void present() {}

uint16_t readKey() {
    for (;;) {
        if (keyCount > 0) {
            const uint16_t word = keyQueue[keyHead];
            keyHead = (keyHead + 1) % (sizeof keyQueue / sizeof keyQueue[0]);
            --keyCount;
            return word;
        }
        if (breakFlag)
            return 0;
        flush();   // the frame the program waits on; a repaint after a resize
        int timeout = -1;
        if (decoder.waiting()) {
            const uint64_t now = nowMs(), deadline = decoder.deadline();
            timeout = deadline > now ? static_cast<int>(deadline - now) : 0;
        }
        struct pollfd fds[2] = {{terminal, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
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
        queueKeys(decoder.advance(nowMs()));
    }
}

bool breakRaised() { return breakFlag != 0; }

void discardKeys() {
    keyCount = 0;
    decoder.reset();
    tcflush(terminal, TCIFLUSH);
}

uint16_t equipmentFlags() { return equipment; }

const ConsoleDevice terminalConsole = {
    foundScreen, setMode3, putCells, scrollUp, setCursor,
    setCursorShape, beep, present, readKey, breakRaised, discardKeys, equipmentFlags,
};

ScreenEncoding::Style styleFromEnvironment() {
    ScreenEncoding::Style style;
    const char* colourTerm = std::getenv("COLORTERM");
    if (colourTerm && (strcasecmp(colourTerm, "truecolor") == 0 || strcasecmp(colourTerm, "24bit") == 0))
        style.colours = ScreenEncoding::ColourMode::TrueColour;
    // Box drawing needs a UTF-8 locale; elsewhere ASCII stands in.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
    style.glyphs = utf8 ? Glyphs::Set::Utf8 : Glyphs::Set::Ascii;
    return style;
}

}  // namespace

bool openTerminal(std::string& problem) {
    terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        problem = std::string("no terminal to run on (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    if (tcgetattr(terminal, &foundModes) != 0) {
        problem = std::string("/dev/tty is not a terminal (") + std::strerror(errno) + ")";
        close(terminal);
        terminal = -1;
        return false;
    }
    bool piped = pipe(wakePipe) == 0;
    for (int i = 0; piped && i < 2; ++i)
        piped = fcntl(wakePipe[i], F_SETFL, fcntl(wakePipe[i], F_GETFL) | O_NONBLOCK) == 0 &&
                fcntl(wakePipe[i], F_SETFD, FD_CLOEXEC) == 0;
    if (!piped) {
        problem = std::string("cannot make a pipe (") + std::strerror(errno) + ")";
        close(terminal);
        terminal = -1;
        return false;
    }

    // Every byte is a key, Ctrl-C, Ctrl-S and Ctrl-Z included; output goes
    // out as written (the device sends its own CR).
    struct termios raw = foundModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(terminal, TCSANOW, &raw);
    opened = true;

    // Fewer than 8 colours: the program's monochrome adapter.
    const int colours = Terminfo::colours(terminal);
    equipment = colours >= 0 && colours < 8 ? 0x0030 : 0x0020;

    screen = new TerminalScreen::Screen(styleFromEnvironment());
    noteTerminalSize();

    catchSignal(SIGINT, onBreak);
    catchSignal(SIGTERM, onBreak);
    catchSignal(SIGHUP, onBreak);
    catchSignal(SIGWINCH, onResize);
    std::atexit(restoreTerminal);
    return true;
}

const ConsoleDevice& consoleDevice() { return terminalConsole; }

void restoreTerminal() {
    if (!opened)
        return;
    opened = false;
    screen->leave(output);
    writeAll(output);
    output.clear();
    // Keys typed but not read are dropped with the modes, so that nothing
    // of an escape sequence lands in the shell.
    tcsetattr(terminal, TCSAFLUSH, &foundModes);
    close(terminal);
    terminal = -1;
}

}  // namespace Posix
