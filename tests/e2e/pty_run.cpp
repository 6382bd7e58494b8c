#include "tests/e2e/pty_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long millisecondsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void fatal(const char* what) {
    std::perror(what);
    std::abort();
}

// How long the output must stay quiet before the screen counts as drawn:
// what the program wrote reaches the master side a moment later.
constexpr int quietMs = 30;

}  // namespace

PtyRun::PtyRun(const PtyOptions& options) : terminal(options.rows, options.columns) {
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        fatal("openpty");
    if (tcgetattr(slave, &before) != 0)
        fatal("tcgetattr");
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    terminal.feed(options.shown);

    // Everything the child needs is made before the fork.
    std::vector<std::string> environment = {
        "TERM=" + options.term, "LC_ALL=" + options.locale, "PATH=/usr/bin:/bin", "HOME=" + options.directory};
    if (!options.colorTerm.empty())
        environment.push_back("COLORTERM=" + options.colorTerm);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string program = options.program;
    char* argv[] = {&program[0], nullptr};

    child = fork();
    if (child < 0)
        fatal("fork");
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (!options.stdoutPath.empty()) {
            const int out = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0)
                dup2(out, 1);
        }
        if (!options.stderrPath.empty()) {
            const int errors = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errors >= 0)
                dup2(errors, 2);
        }
        if (master > 2)
            close(master);
        if (slave > 2)
            close(slave);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH})
            std::signal(number, SIG_DFL);
        for (int number : options.ignoredSignals)
            std::signal(number, SIG_IGN);
        if (chdir(options.directory.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
}

PtyRun::~PtyRun() {
    if (!ended && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(master);
    close(slave);
}

void PtyRun::reap(bool block) {
    if (ended)
        return;
    int waitStatus = 0;
    if (waitpid(child, &waitStatus, block ? 0 : WNOHANG) == child) {
        ended = true;
        status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    }
}

void PtyRun::pump(int waitMs) {
    struct pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN)) {
        char bytes[4096];
        ssize_t count;
        while ((count = read(master, bytes, sizeof bytes)) > 0) {
            written.append(bytes, static_cast<size_t>(count));
            terminal.feed(std::string(bytes, static_cast<size_t>(count)));
        }
    }
    reap(false);
}

void PtyRun::drain() {
    size_t seen = written.size();
    long long quietSince = millisecondsNow();
    while (millisecondsNow() - quietSince < quietMs) {
        pump(5);
        if (written.size() != seen) {
            seen = written.size();
            quietSince = millisecondsNow();
        }
    }
}

// Asleep in poll() without a timeout, with no byte left unread: the program
// waits for a key. (With a timeout it still waits for the rest of an
// escape sequence.)
bool PtyRun::waitingForKey() const {
    if (ended)
        return false;
    int unread = 0;
    if (ioctl(slave, FIONREAD, &unread) != 0 || unread != 0)
        return false;
    std::ifstream syscallFile("/proc/" + std::to_string(child) + "/syscall");
    std::string line;
    if (!std::getline(syscallFile, line))
        return false;
    std::istringstream fields(line);
    long number = -1;
    std::string arguments[3];
    fields >> number >> arguments[0] >> arguments[1] >> arguments[2];
    const unsigned long long third = std::strtoull(arguments[2].c_str(), nullptr, 16);
    if (number == SYS_poll)
        return static_cast<int>(third & 0xFFFFFFFFu) < 0;
    if (number == SYS_ppoll)
        return third == 0;
    return false;
}

unsigned long long PtyRun::bytesRead() const {
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    std::string name;
    unsigned long long value;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return 0;
}

void PtyRun::type(const std::string& bytes) {
    const unsigned long long readBefore = bytesRead();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(master, bytes.data() + done, bytes.size() - done);
        if (count > 0)
            done += static_cast<size_t>(count);
        else
            pump(5);
    }
    const long long deadline = millisecondsNow() + 5000;
    while (!ended && bytesRead() < readBefore + bytes.size() && millisecondsNow() < deadline)
        pump(2);
}

void PtyRun::signal(int number) { kill(child, number); }

void PtyRun::hangUp() {
    close(master);
    master = -1;   // poll() passes over a negative descriptor
}

void PtyRun::resize(int rows, int columns) {
    terminal.resize(rows, columns);
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size);
}

bool PtyRun::settle(int timeoutMs) {
    const long long deadline = millisecondsNow() + timeoutMs;
    while (millisecondsNow() < deadline) {
        pump(5);
        if (ended) {
            drain();
            return true;
        }
        if (waitingForKey()) {
            drain();
            if (waitingForKey() || ended)
                return true;
        }
    }
    return false;
}

bool PtyRun::waitForExit(int timeoutMs) {
    const long long deadline = millisecondsNow() + timeoutMs;
    while (!ended && millisecondsNow() < deadline)
        pump(5);
    if (ended)
        drain();
    return ended;
}

struct termios PtyRun::modesNow() const {
    struct termios now;
    tcgetattr(slave, &now);
    return now;
}

std::string PtyRun::dump() const {
    std::string text;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int column = 0; column < 80; ++column) {
            const uint8_t c = terminal.cell(row, column, true).character;
            line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == 0 ? ' ' : '?';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += "|" + line + "\n";
    }
    return text;
}
