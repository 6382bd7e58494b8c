// SPDX-License-Identifier: MIT
#include "tests/e2e/pty_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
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

// What the shell tells the test, one record per write (atomic on a pipe).
struct Event {
    enum Kind : int { Started, Stopped, Continued, Exited, Killed } kind;
    int value;   // Started: the process group; Stopped, Killed: the signal; Exited: the code
    pid_t pid;   // Started: the program
};

void report(int events, Event::Kind kind, int value, pid_t pid = 0) {
    const Event event = {kind, value, pid};
    if (write(events, &event, sizeof event) != sizeof event)
        _exit(125);
}

volatile sig_atomic_t shellHungUp = 0;
void onShellHangUp(int) { shellHungUp = 1; }

// Waits for the job as an interactive shell does, and tells the test what
// becomes of it. With the terminal (tty >= 0) it also does what a shell's
// job control does: takes the terminal back when the job stops, gives it
// to the job on fg, and passes a hang-up on to it.
[[noreturn]] void superviseJob(pid_t job, int events, int commands, int tty) {
    for (;;) {
        if (commands >= 0) {
            struct pollfd fd = {commands, POLLIN, 0};
            if (poll(&fd, 1, 5) > 0) {
                char command;
                const ssize_t count = read(commands, &command, 1);
                if (count <= 0) {   // the test is gone
                    kill(-job, SIGKILL);
                    commands = -1;
                } else if (command == 'f' && tty >= 0) {
                    tcsetpgrp(tty, job);
                    kill(-job, SIGCONT);
                } else if (command == 'b') {   // bg: on, the terminal kept
                    kill(-job, SIGCONT);
                } else if (command == 'k') {   // kill %1 of a stopped job, as bash does it
                    kill(-job, SIGTERM);
                    kill(-job, SIGCONT);
                }
            }
        } else {
            usleep(5000);
        }
        if (shellHungUp) {
            shellHungUp = 0;
            kill(-job, SIGHUP);
            kill(-job, SIGCONT);
        }
        int waitStatus = 0;
        const pid_t changed = waitpid(job, &waitStatus, WNOHANG | WUNTRACED | WCONTINUED);
        if (changed != job)
            continue;
        if (WIFSTOPPED(waitStatus)) {
            if (tty >= 0)
                tcsetpgrp(tty, getpgrp());
            report(events, Event::Stopped, WSTOPSIG(waitStatus));
        } else if (WIFCONTINUED(waitStatus)) {
            report(events, Event::Continued, 0);
        } else if (WIFEXITED(waitStatus)) {
            report(events, Event::Exited, WEXITSTATUS(waitStatus));
            _exit(0);
        } else if (WIFSIGNALED(waitStatus)) {
            report(events, Event::Killed, WTERMSIG(waitStatus));
            _exit(0);
        }
    }
}

// The program itself, in the job's process group: its terminal, files,
// limits and signals as the options say, then exec.
[[noreturn]] void execProgram(const PtyOptions& options, int slave, char** argv, char** envp) {
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (!options.stdoutPath.empty()) {
        const int out = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            dup2(out, 1);
    }
    if (!options.stderrPath.empty()) {
        const int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, 2);
    }
    for (int fd = 3; fd < 256; ++fd)
        close(fd);
    struct rlimit noCore = {0, 0};   // a test that kills with SIGSEGV leaves no core file
    setrlimit(RLIMIT_CORE, &noCore);
    if (options.fileSizeLimit >= 0) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (int number = 1; number < NSIG; ++number)
        std::signal(number, SIG_DFL);
    for (int number : options.ignoredSignals)
        std::signal(number, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(options.directory.c_str()) != 0)
        _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

PtyRun::PtyRun(const PtyOptions& options)
    : waitSign(options.waitSign), watchedCommands(options.watchedCommands), terminalReader(options.terminalReader),
      terminal(options.rows, options.columns) {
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

    // Everything the children need is made before the fork.
    std::vector<std::string> environment = {
        "TERM=" + options.term, "LC_ALL=" + options.locale, "PATH=/usr/bin:/bin", "HOME=" + options.directory};
    if (!options.colorTerm.empty())
        environment.push_back("COLORTERM=" + options.colorTerm);
    // The options' own entries first: where they name a variable again, theirs counts.
    environment.insert(environment.begin(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::vector<std::string> words = {options.program};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    int eventPipe[2], commandPipe[2];
    if (pipe(eventPipe) != 0 || pipe(commandPipe) != 0)
        fatal("pipe");

    shell = fork();
    if (shell < 0)
        fatal("fork");
    if (shell == 0) {
        // The shell: leads the session, the terminal its controlling terminal.
        close(master);
        close(eventPipe[0]);
        close(commandPipe[1]);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        for (int number : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT})
            std::signal(number, SIG_IGN);
        std::signal(SIGHUP, onShellHangUp);
        std::signal(SIGCHLD, SIG_DFL);
        if (!options.orphaned) {
            const pid_t job = fork();
            if (job < 0)
                _exit(125);
            if (job == 0) {
                setpgid(0, 0);
                tcsetpgrp(slave, getpid());   // here too: the program must not start in the background
                execProgram(options, slave, argv.data(), envp.data());
            }
            setpgid(job, job);
            tcsetpgrp(slave, job);
            report(eventPipe[1], Event::Started, job, job);
            superviseJob(job, eventPipe[1], commandPipe[0], slave);
        }
        // Orphaned: a middle process starts the job and leaves at once, so
        // that no process of the job has a parent in the session outside it.
        const pid_t middle = fork();
        if (middle == 0) {
            const pid_t parent = getpid();
            if (fork() != 0)
                _exit(0);
            while (getppid() == parent)   // orphaned only once the middle process has gone
                usleep(1000);
            setpgid(0, 0);   // the job: this relay and the program
            const pid_t job = fork();
            if (job == 0)
                execProgram(options, slave, argv.data(), envp.data());
            report(eventPipe[1], Event::Started, getpgrp(), job);
            superviseJob(job, eventPipe[1], -1, -1);
        }
        waitpid(middle, nullptr, 0);
        close(eventPipe[1]);
        char ignored;
        while (read(commandPipe[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(eventPipe[1]);
    close(commandPipe[0]);
    events = eventPipe[0];
    commands = commandPipe[1];
    fcntl(events, F_SETFL, fcntl(events, F_GETFL) | O_NONBLOCK);
    const long long deadline = millisecondsNow() + 5000;
    while (program < 0 && millisecondsNow() < deadline)
        readEvents(5);
    if (program < 0)
        fatal("the shell did not start the program");
}

PtyRun::~PtyRun() {
    if (!ended && group > 0) {
        kill(-group, SIGKILL);
        const long long deadline = millisecondsNow() + 2000;
        while (!ended && millisecondsNow() < deadline)
            readEvents(5);
    }
    close(commands);
    waitpid(shell, nullptr, 0);
    close(events);
    if (master >= 0)
        close(master);
    close(slave);
}

void PtyRun::readEvents(int waitMs) {
    struct pollfd fd = {events, POLLIN, 0};
    if (poll(&fd, 1, waitMs) <= 0)
        return;
    Event event;
    while (read(events, &event, sizeof event) == sizeof event) {
        switch (event.kind) {
        case Event::Started:
            group = event.value;
            program = event.pid;
            break;
        case Event::Stopped:
            stopSignal = event.value;
            ++stops;
            break;
        case Event::Continued: stopSignal = 0; break;
        case Event::Exited:
            ended = true;
            status = event.value;
            break;
        case Event::Killed:
            ended = true;
            status = -1;
            killSignal = event.value;
            break;
        }
    }
}

void PtyRun::pump(int waitMs) {
    if (master >= 0 && !readingPaused) {
        struct pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN)) {
            char bytes[4096];
            ssize_t count;
            while ((count = read(master, bytes, sizeof bytes)) > 0) {
                written.append(bytes, static_cast<size_t>(count));
                terminal.feed(std::string(bytes, static_cast<size_t>(count)));
            }
        }
        readEvents(0);
    } else {
        readEvents(waitMs);
    }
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

namespace {

// The program's system call now: its number and first three arguments.
long readSystemCall(pid_t program, unsigned long long& third) {
    std::ifstream syscallFile("/proc/" + std::to_string(program) + "/syscall");
    std::string line;
    if (!std::getline(syscallFile, line))
        return -1;
    std::istringstream fields(line);
    long number = -1;
    std::string arguments[3];
    fields >> number >> arguments[0] >> arguments[1] >> arguments[2];
    third = std::strtoull(arguments[2].c_str(), nullptr, 16);
    return number;
}

}  // namespace

long PtyRun::systemCall() const {
    unsigned long long third = 0;
    return ended ? -1 : readSystemCall(program, third);
}


// Asleep in poll() without a timeout, with no byte left unread: the program
// waits for a key. (With a timeout it still waits for the rest of an
// escape sequence.)
int PtyRun::unreadInput() const {
    int unread = 0;
    return ioctl(slave, FIONREAD, &unread) == 0 ? unread : -1;
}

bool PtyRun::waitingForKey() const {
    if (ended || stopSignal != 0 || unreadInput() != 0)
        return false;
    if (waitSign == WaitSign::SessionAsleep)
        return sessionAsleep();
    unsigned long long third = 0;
    const long number = readSystemCall(program, third);
#ifdef SYS_poll   // arm64 and others have ppoll alone
    if (number == SYS_poll)
        return static_cast<int>(third & 0xFFFFFFFFu) < 0;
#endif
    if (number == SYS_ppoll)
        return third == 0;
    return false;
}

namespace {

// The fields of /proc/<pid>/stat after the command's name: state first.
bool statFields(const std::string& path, std::string& command, std::istringstream& rest) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line))
        return false;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    command = line.substr(open + 1, close - open - 1);
    rest.str(line.substr(close + 1));
    return true;
}

// No thread of the process runs or waits for the disk.
bool threadsAsleep(const std::string& pid) {
    const std::string tasks = "/proc/" + pid + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (!directory)
        return true;   // gone meanwhile
    bool asleep = true;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string command;
        std::istringstream rest;
        char state = 'S';
        if (statFields(tasks + "/" + entry->d_name + "/stat", command, rest))
            rest >> state;
        if (state == 'R' || state == 'D') {
            asleep = false;
            break;
        }
    }
    closedir(directory);
    return asleep;
}

}  // namespace

// The processes to watch, found again every so often: a whole scan of /proc
// on every sample would cost more than the program under test.
constexpr int watchedRescanMs = 100;

const std::vector<std::string>& PtyRun::watchedProcesses() const {
    const long long now = millisecondsNow();
    if (now - watchedFoundAt < watchedRescanMs && !watchedPids.empty())
        return watchedPids;
    watchedFoundAt = now;
    watchedPids.clear();
    readerPids.clear();
    DIR* processes = opendir("/proc");
    if (!processes)
        return watchedPids;
    while (const dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::string command;
        std::istringstream rest;
        if (!statFields(std::string("/proc/") + entry->d_name + "/stat", command, rest))
            continue;
        char state;
        long parent, group, session = -1;
        rest >> state >> parent >> group >> session;
        if (session == shell ||
            std::find(watchedCommands.begin(), watchedCommands.end(), command) != watchedCommands.end())
            watchedPids.push_back(entry->d_name);
        if (session == shell && command == terminalReader)
            readerPids.push_back(entry->d_name);
    }
    closedir(processes);
    return watchedPids;
}

char processState(pid_t pid) {
    std::string command;
    std::istringstream rest;
    char state = 0;
    if (statFields("/proc/" + std::to_string(pid) + "/stat", command, rest))
        rest >> state;
    return state;
}

bool PtyRun::sessionAsleep() const {
    for (const std::string& pid : watchedProcesses())
        if (!threadsAsleep(pid))
            return false;
    return true;
}

namespace {

unsigned long long ioCountOf(const std::string& pid, const char* wanted) {
    std::ifstream io("/proc/" + pid + "/io");
    std::string name;
    unsigned long long value;
    while (io >> name >> value)
        if (name == wanted)
            return value;
    return 0;
}

}  // namespace

unsigned long long PtyRun::ioCount(const char* wanted) const { return ioCountOf(std::to_string(program), wanted); }

// What the terminal's reader has read, from the terminal and elsewhere.
unsigned long long PtyRun::readerBytes() const {
    watchedProcesses();
    unsigned long long total = 0;
    for (const std::string& pid : readerPids)
        total += ioCountOf(pid, "rchar:");
    return total;
}

unsigned long long PtyRun::bytesRead() const { return ioCount("rchar:"); }
unsigned long long PtyRun::bytesWritten() const { return ioCount("wchar:"); }

void PtyRun::type(const std::string& bytes) {
    const long long deadline = millisecondsNow() + 5000;
    if (waitSign == WaitSign::SessionAsleep) {
        // Taken by whoever reads the terminal for the program. The bytes
        // reach the terminal's side a moment after the write (the kernel
        // passes them on later, and later still on a busy machine): no
        // bytes unread there counts only once they were seen there, or
        // the reader has read since.
        const unsigned long long readBefore = readerBytes();
        const bool readerKnown = !readerPids.empty();
        typeWithoutWaiting(bytes);
        bool arrived = false;
        while (!ended && millisecondsNow() < deadline) {
            if (unreadInput() != 0)
                arrived = true;
            else if (arrived || !readerKnown || readerBytes() >= readBefore + bytes.size())
                break;
            pump(2);
        }
        return;
    }
    const unsigned long long readBefore = bytesRead();
    typeWithoutWaiting(bytes);
    // Taken by the program itself.
    while (!ended && millisecondsNow() < deadline && bytesRead() < readBefore + bytes.size())
        pump(2);
}

void PtyRun::typeWithoutWaiting(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(master, bytes.data() + done, bytes.size() - done);
        if (count > 0)
            done += static_cast<size_t>(count);
        else
            pump(5);
    }
}

void PtyRun::signal(int number) { kill(program, number); }

void PtyRun::hangUp() {
    close(master);
    master = -1;
}

void PtyRun::resize(int rows, int columns) {
    terminal.resize(rows, columns);
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size);
}

void PtyRun::pauseReading(bool paused) {
    readingPaused = paused;
    tcflow(slave, paused ? TCOOFF : TCOON);
}

void PtyRun::writeToTerminal(const std::string& bytes) {
    if (write(slave, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fatal("write to the terminal");
    drain();
}

// Sampled this long without a break: a request in flight between the
// processes leaves them all asleep for far less.
constexpr int asleepMs = 60;

bool PtyRun::settle(int timeoutMs) {
    const long long deadline = millisecondsNow() + timeoutMs;
    if (waitSign == WaitSign::SessionAsleep) {
        long long calmSince = millisecondsNow();
        size_t seen = written.size();
        while (millisecondsNow() < deadline) {
            pump(4);
            if (ended) {
                drain();
                return true;
            }
            if (written.size() != seen || !waitingForKey()) {
                seen = written.size();
                calmSince = millisecondsNow();
            } else if (millisecondsNow() - calmSince >= asleepMs) {
                return true;
            }
        }
        return false;
    }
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
    if (ended && !readingPaused)
        drain();
    return ended;
}

bool PtyRun::waitForStop(int timeoutMs) {
    const long long deadline = millisecondsNow() + timeoutMs;
    while (stopSignal == 0 && !ended && millisecondsNow() < deadline)
        pump(5);
    if (stopSignal != 0)
        drain();
    return stopSignal != 0;
}

void PtyRun::continueInBackground(bool killFirst) {
    const char command = killFirst ? 'k' : 'b';
    if (write(commands, &command, 1) != 1)
        fatal("write to the shell");
    const long long deadline = millisecondsNow() + 5000;
    while (stopSignal != 0 && !ended && millisecondsNow() < deadline)
        pump(5);
}

void PtyRun::foreground() {
    const char command = 'f';
    if (write(commands, &command, 1) != 1)
        fatal("write to the shell");
    const long long deadline = millisecondsNow() + 5000;
    while (stopSignal != 0 && !ended && millisecondsNow() < deadline)
        pump(5);
}

struct termios PtyRun::modesNow() const {
    struct termios now;
    tcgetattr(slave, &now);
    return now;
}

void PtyRun::setModes(const struct termios& modes) {
    if (tcsetattr(slave, TCSANOW, &modes) != 0)
        fatal("tcsetattr");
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
    // How the run ended, and the last bytes it wrote: a run that ends at
    // once may have written its reason and had it cleared, or written
    // nothing at all, which the screen alone cannot tell apart.
    if (ended)
        text += killSignal != 0 ? "killed by signal " + std::to_string(killSignal) + "\n"
                                : "ended with exit code " + std::to_string(status) + "\n";
    constexpr size_t shownBytes = 300;
    const size_t from = written.size() > shownBytes ? written.size() - shownBytes : 0;
    text += std::to_string(written.size()) + " bytes written" + (from > 0 ? ", the last ones: " : ": ");
    for (size_t i = from; i < written.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(written[i]);
        char escaped[8];
        if (c >= 0x20 && c < 0x7F && c != '\\')
            text += static_cast<char>(c);
        else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text + "\n";
}
