/*
 * Times how long a program takes from being started until its whole text screen stands in a
 * terminal. Each run starts the program in a pseudo-terminal through ProcessCpu::spawn and feeds
 * its output to a libvterm emulator, whose replies go back to the program. After every read the
 * emulated screen is compared with the expected cells, and the clock stops at the first match.
 * measure() repeats this in an empty directory and collects the times of the runs that succeeded.
 */
#include "bench/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <vterm.h>

#include "bench/process_cpu.h"
#include "platform/terminal/cp437.h"

namespace Startup {

namespace {

using Clock = std::chrono::steady_clock;
using Expected = Cell[ScreenEncoding::rows][ScreenEncoding::columns];

// What the terminal answers (cursor reports and the like) goes back to the program.
void answer(const char* bytes, size_t length, void* user) {
    const int master = *static_cast<int*>(user);
    while (length > 0) {
        // A write may take fewer bytes than offered, so the rest is sent in further rounds. On an
        // error the reply is dropped.
        const ssize_t done = ::write(master, bytes, length);
        if (done <= 0)
            return;
        bytes += done;
        length -= static_cast<size_t>(done);
    }
}

// Compares characters and not colours. The first difference ends the search, which keeps the check
// cheap while the screen is still being drawn.
bool complete(VTermScreen* screen, const Expected& expected) {
    for (int row = 0; row < ScreenEncoding::rows; ++row)
        for (int column = 0; column < ScreenEncoding::columns; ++column) {
            VTermScreenCell cell;
            if (!vterm_screen_get_cell(screen, VTermPos{row, column}, &cell))
                return false;
            // The emulator reports a cell that was not written to as 0, which looks the same as a
            // space.
            const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            if (shown != Cp437::toUnicode[expected[row][column].character])
                return false;
        }
    return true;
}

// One run: milliseconds to the complete screen, or a negative number.
double once(const std::string& program, const char* directory, const Expected& expected, int timeoutMs,
            std::string& failure) {
    int master = -1;
    // Taken before the fork, so process creation and loading are part of the time.
    const Clock::time_point start = Clock::now();
    const pid_t child = ProcessCpu::spawn({program}, directory, master, failure);
    if (child < 0)
        return -1;

    VTerm* terminal = vterm_new(ScreenEncoding::rows, ScreenEncoding::columns);
    vterm_set_utf8(terminal, 1);
    // The callback gets the address of the local `master`, which stays valid until the emulator is
    // freed below.
    vterm_output_set_callback(terminal, answer, &master);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    vterm_screen_reset(screen, 1);

    double elapsed = -1;
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    for (;;) {
        // Worked out again in each round, so the limit holds for the whole run and not for each
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            failure = "no complete screen within " + std::to_string(timeoutMs) + " ms";
            break;
        }
        pollfd wait{master, POLLIN, 0};
        // A timeout or an interrupted wait goes back to the top, where the deadline decides.
        if (poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            failure = "the program ended before its screen was complete";
            break;
        }
        vterm_input_write(terminal, buffer, static_cast<size_t>(got));
        if (complete(screen, expected)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    // The program would otherwise go on waiting for a key. waitpid then collects it, so no dead
    // process is left between runs.
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    close(master);
    vterm_free(terminal);
    return elapsed;
}

}  // namespace

Result measure(const std::string& given, const Expected& expected, int runs, int timeoutMs) {
    Result result;
    // The program starts in another directory.
    char* absolute = realpath(given.c_str(), nullptr);
    if (!absolute) {
        result.failure = given + ": " + std::strerror(errno);
        return result;
    }
    const std::string program = absolute;
    std::free(absolute);
    // An empty directory: no colour file, so the default colours of `expected`.
    char directory[] = "/tmp/pelcfg-bench-XXXXXX";
    if (!mkdtemp(directory)) {
        result.failure = "no temporary directory";
        return result;
    }
    // A failed run adds no time and does not stop the rest; `failure` keeps the reason of the
    // latest one.
    for (int run = 0; run < runs; ++run) {
        const double ms = once(program, directory, expected, timeoutMs, result.failure);
        if (ms >= 0)
            result.milliseconds.push_back(ms);
    }
    rmdir(directory);
    return result;
}

}  // namespace Startup
