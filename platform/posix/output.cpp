// SPDX-License-Identifier: MIT
// The console device's output: one frame at a time, written whole to a
// terminal that does not block, at the pace the terminal takes it.
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/console_state.h"

namespace Posix::Console {

namespace {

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

}  // namespace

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
    markPastes();
    state.screen->present(state.output);
    writeAll(state.output);
    state.output.clear();
}

// The last bytes of the program's output: pastes unmarked, then the
// screen's hand-back, which the shell's lines follow.
void writeHandBack() {
    unmarkPastes();
    state.screen->leave(state.output);
    writeAll(state.output);
    state.output.clear();
}

}  // namespace Posix::Console
