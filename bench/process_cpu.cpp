// SPDX-License-Identifier: MIT
#include "bench/process_cpu.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ProcessCpu {

namespace {

// Reads what comes until nothing has come for quietMs, waiting at most
// firstMs for the first byte. False when nothing came or the end did.
bool readUntilQuiet(int master, int firstMs, int quietMs) {
    char buffer[65536];
    bool any = false;
    for (;;) {
        pollfd wait{master, POLLIN, 0};
        // The long wait covers the first byte, the short one the gaps after it. A timeout is the
        // normal end once something has come.
        if (poll(&wait, 1, any ? quietMs : firstMs) <= 0)
            return any;
        // On Linux, reading the master fails once the program's side is closed. That counts as the
        // end even if bytes came before.
        if (::read(master, buffer, sizeof buffer) <= 0)
            return false;
        any = true;
    }
}

// Looks through PATH, entry by entry, for an executable file of this name; used to find out
// whether strace can be run.
bool onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        const std::string file = list.substr(start, end - start) + "/" + name;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        // No further colon: the entry just tried was the last one.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

struct Run {
    // Negative means not measured, so a real 0 can be told apart.
    double cpuSeconds = -1;
    long writes = -1;
};

// One run; with a trace file, under strace counting the write() calls.
Run once(const std::vector<std::string>& given, char key, int keys, const char* directory, const std::string& trace,
         std::string& failure) {
    // strace follows child processes and writes its log to the trace file, which keeps it out of
    // the pseudo-terminal where it would look like screen output.
    std::vector<std::string> command;
    if (!trace.empty())
        command = {"strace", "-f", "-qq", "-e", "trace=write", "-o", trace};
    command.insert(command.end(), given.begin(), given.end());
    int master = -1;
    const pid_t child = spawn(command, directory, master, failure);
    Run run;
    if (child < 0)
        return run;
    // Keys are typed only after the start-up screen has settled.
    bool ok = readUntilQuiet(master, 5000, 50);
    if (!ok)
        failure = "no start-up screen";
    for (int i = 0; i < keys && ok; ++i) {
        // A key counts as answered after 2 ms of silence. The waiting does not distort the result,
        // because CPU time is measured and not elapsed time.
        ok = ::write(master, &key, 1) == 1 && readUntilQuiet(master, 2000, 2);
        if (!ok)
            failure = "no screen after key " + std::to_string(i + 1);
    }
    // The whole group: under strace the program is the child's child.
    kill(-child, SIGTERM);
    // Reads what the program sends while ending, so that it does not block on a full terminal
    // buffer before it can exit.
    readUntilQuiet(master, 200, 20);
    int status;
    struct rusage usage;
    // Gives the CPU time of this child alone, not of earlier runs. It comes before the test of
    // `ok`, so a failed run is collected too.
    wait4(child, &status, 0, &usage);
    close(master);
    if (!ok)
        return run;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!trace.empty()) {
        FILE* file = std::fopen(trace.c_str(), "r");
        run.writes = 0;
        char line[512];
        // strace may split a call into a "write(" line and a "resumed" line; the second lacks the
        // bracket, so the call counts once.
        while (file && std::fgets(line, sizeof line, file))
            if (std::strstr(line, "write("))
                ++run.writes;
        if (file)
            std::fclose(file);
    }
    return run;
}

}  // namespace

int spawn(const std::vector<std::string>& command, const char* directory, int& master, std::string& failure) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    // forkpty makes the child the leader of a new session and process group, which is what lets
    // once() signal the whole group through the child's number.
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        failure = std::string("forkpty: ") + std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        // _exit leaves out the flushing of stdio buffers, which the child has copied from the
        // parent and would print a second time.
        if (chdir(directory) != 0)
            _exit(126);
        const char* path = std::getenv("PATH");
        std::string pathVariable = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
        // The whole environment: nothing else is inherited, so the user's terminal and locale
        // settings do not affect the figures.
        char* environment[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LANG=C.UTF-8"),
                               const_cast<char*>("LC_ALL=C.UTF-8"), const_cast<char*>(pathVariable.c_str()),
                               nullptr};
        std::vector<char*> arguments;
        for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execvpe(arguments[0], arguments.data(), environment);
        // Reached only when the program could not be started. The parent notices it as output that
        // ends without a screen.
        _exit(127);
    }
    return child;
}

Figures measure(const std::vector<std::string>& command, char key, int keys) {
    Figures figures;
    char directory[] = "/tmp/pelcfg-bench-XXXXXX";
    if (!mkdtemp(directory)) {
        figures.failure = "no temporary directory";
        return figures;
    }
    // The fewest CPU of three runs each way: what the machine's other work
    // adds only ever adds.
    double with = -1, without = -1;
    for (int i = 0; i < 3 && figures.failure.empty(); ++i) {
        const Run a = once(command, key, keys, directory, "", figures.failure);
        const Run b = once(command, key, 0, directory, "", figures.failure);
        if (a.cpuSeconds >= 0 && (with < 0 || a.cpuSeconds < with))
            with = a.cpuSeconds;
        if (b.cpuSeconds >= 0 && (without < 0 || b.cpuSeconds < without))
            without = b.cpuSeconds;
    }
    if (with >= 0 && without >= 0)
        figures.microsecondsPerKey = (with - without) * 1e6 / keys;
    if (onPath("strace") && figures.failure.empty()) {
        const std::string trace = std::string(directory) + "/trace";
        // Tracing is slow and the number of calls needs no long average, so 50 keys are enough.
        const int traced = keys < 50 ? keys : 50;
        // Both runs use the same trace file; once() has counted the first log before the second
        // run replaces it.
        const Run a = once(command, key, traced, directory, trace, figures.failure);
        const Run b = once(command, key, 0, directory, trace, figures.failure);
        if (a.writes >= 0 && b.writes >= 0)
            figures.writesPerKey = static_cast<double>(a.writes - b.writes) / traced;
        unlink(trace.c_str());
    }
    // The directory must be empty for rmdir. If the program left no such file, the call fails
    // without effect.
    unlink((std::string(directory) + "/PEL.CFG").c_str());
    rmdir(directory);
    return figures;
}

}  // namespace ProcessCpu
