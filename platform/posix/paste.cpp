// SPDX-License-Identifier: MIT
// Bracketed paste: while the program's screen is up the terminal marks
// pastes, so that the key decoder drops them whole; at every hand-back
// the marks go off again, and a paste still on its way is kept from the
// shell.
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/console_state.h"

namespace Posix::Console {

namespace {

constexpr char pasteMarksOn[] = "\x1b[?2004h";
constexpr char pasteMarksOff[] = "\x1b[?2004l";

// The longest a hand-back waits for the rest of a paste. It is waited for
// only while one is arriving, each byte within the decoder's wait of the
// one before; a long paste through a multiplexer on a busy machine takes
// seconds, and every line of it that is cut off runs in the shell.
constexpr uint64_t pasteArrivingLimitMs = 10000;

}  // namespace

// Line mode reads no key: only the full screen has pastes marked.
void markPastes() {
    if (!state.pasteMarked && state.screen->fullScreen()) {
        state.output += pasteMarksOn;
        state.pasteMarked = true;
    }
}

void unmarkPastes() {
    if (state.pasteMarked)
        state.output += pasteMarksOff;
    state.pasteMarked = false;
}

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

}  // namespace Posix::Console
