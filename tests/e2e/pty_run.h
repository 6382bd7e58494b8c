// The real program in a pseudo-terminal, its output going through libvterm,
// keys written to the terminal as a user types them.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "tests/support/vterm_screen.h"

struct PtyOptions {
    std::string program;          // path of pelcfg
    std::string directory;        // its current directory
    std::string term = "xterm-256color";
    std::string colorTerm;        // COLORTERM; empty: not set
    std::string locale = "C.UTF-8";
    std::string stdoutPath;       // where standard output goes; empty: the terminal
    std::string stderrPath;       // where standard error goes; empty: the terminal
    std::string shown;            // what the terminal shows before the start (the shell's lines)
    std::vector<int> ignoredSignals;   // SIG_IGN when started, as nohup leaves them
    int rows = 25, columns = 80;
};

class PtyRun {
public:
    explicit PtyRun(const PtyOptions& options);
    ~PtyRun();   // a program still running is killed
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Writes bytes to the terminal, and waits until the program has read them.
    void type(const std::string& bytes);
    void signal(int number);
    // The terminal goes away, as when its window is closed: the master side
    // closes and the program's terminal hangs up.
    void hangUp();
    // The terminal window takes a new size (the program gets SIGWINCH).
    void resize(int rows, int columns);

    // Waits until the program waits for a key with nothing left to read, or
    // has ended. false after timeoutMs with neither.
    bool settle(int timeoutMs = 5000);
    bool exited() const { return ended; }
    // Waits for the end; false when it does not come within timeoutMs.
    bool waitForExit(int timeoutMs = 5000);
    int exitCode() const { return status; }   // -1: killed by a signal

    const VtermScreen& screen() const { return terminal; }
    // The terminal's modes as the program found them, and now.
    const struct termios& modesBefore() const { return before; }
    struct termios modesNow() const;
    // Every byte the program wrote to the terminal.
    const std::string& output() const { return written; }
    // The screen as text, for failure messages.
    std::string dump() const;

private:
    void pump(int waitMs);
    void drain();
    bool waitingForKey() const;
    unsigned long long bytesRead() const;
    void reap(bool block);

    int master = -1, slave = -1;
    pid_t child = -1;
    bool ended = false;
    int status = -1;
    struct termios before;
    VtermScreen terminal;
    std::string written;
};
