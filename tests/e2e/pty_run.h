// SPDX-License-Identifier: MIT
// The real program in a pseudo-terminal, its output going through libvterm,
// keys written to the terminal as a user types them.
//
// As from a shell: a small shell process leads the terminal's session and
// starts the program as a job in a process group of its own, in the
// foreground, so that the terminal's job control (Ctrl-C, Ctrl-Z, fg)
// works as it does for a user. The shell reports the job's state changes.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "tests/support/vterm_screen.h"

// How a run shows that the program waits for a key.
enum class WaitSign {
    // The program itself reads the terminal: it sleeps in poll() without a
    // timeout.
    PollWithoutTimeout,
    // Another process reads the terminal for it (Wine's console): every
    // thread of the session, and of the watched processes, sleeps for a
    // while with no byte unread and no output.
    SessionAsleep,
};

struct PtyOptions {
    std::string program;          // path of pelcfg
    std::vector<std::string> arguments;     // after the program's name
    WaitSign waitSign = WaitSign::PollWithoutTimeout;
    std::vector<std::string> watchedCommands;   // outside the session (a server), for SessionAsleep
    std::string terminalReader;   // the command in the session that reads the terminal, for SessionAsleep
    std::string directory;        // its current directory
    std::string term = "xterm-256color";
    std::string colorTerm;        // COLORTERM; empty: not set
    std::string locale = "C.UTF-8";
    std::vector<std::string> environment;   // NAME=value, beside (or instead of) TERM, LC_ALL, PATH, HOME
    std::string stdoutPath;       // where standard output goes; empty: the terminal
    std::string stderrPath;       // where standard error goes; empty: the terminal
    std::string shown;            // what the terminal shows before the start (the shell's lines)
    std::vector<int> ignoredSignals;   // SIG_IGN when started, as nohup leaves them
    long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes (ulimit -f); -1: none
    // The job's shell has gone: the program runs in the background in an
    // orphaned process group, where the terminal refuses it its modes.
    bool orphaned = false;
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
    // Writes bytes to the terminal and does not wait for the program: for
    // keys the terminal turns into signals (Ctrl-C, Ctrl-Z), which the
    // program never reads, and for a program that cannot read now.
    void typeWithoutWaiting(const std::string& bytes);
    void signal(int number);
    // The terminal goes away, as when its window is closed: the master side
    // closes and the program's terminal hangs up.
    void hangUp();
    // The terminal window takes a new size (the program gets SIGWINCH).
    void resize(int rows, int columns);
    // Something else writes to the terminal (the shell, while the job is stopped).
    void writeToTerminal(const std::string& bytes);
    // The terminal stops or starts taking what the program writes (its
    // output suspended, as a terminal's flow control does).
    void pauseReading(bool paused);

    // Waits until the program waits for a key with nothing left to read, or
    // has ended. false after timeoutMs with neither.
    bool settle(int timeoutMs = 5000);
    bool exited() const { return ended; }
    // Waits for the end; false when it does not come within timeoutMs.
    bool waitForExit(int timeoutMs = 5000);
    int exitCode() const { return status; }   // -1: killed by a signal
    int killedBy() const { return killSignal; }   // the signal, 0 when it exited
    // Job control as the shell sees it: stopped by which signal (0: running).
    bool waitForStop(int timeoutMs = 5000);
    int stoppedBy() const { return stopSignal; }
    // fg: the shell gives the terminal back to the job and continues it.
    void foreground();
    // bg (SIGCONT), or with killFirst kill %1 (SIGTERM, then SIGCONT): the
    // job goes on in the background; the shell keeps the terminal.
    void continueInBackground(bool killFirst);
    // How often the job has stopped so far.
    int stopCount() const { return stops; }

    // The program's process id, for what a test reads of it in /proc.
    pid_t pid() const { return program; }
    // The system call the program is in now (its number), -1 when running.
    long systemCall() const;
    // Bytes the program has written, to the terminal and elsewhere.
    unsigned long long bytesWritten() const;
    const VtermScreen& screen() const { return terminal; }
    // The terminal's modes as the program found them, and now.
    const struct termios& modesBefore() const { return before; }
    struct termios modesNow() const;
    // Sets the terminal's modes from outside, as a shell does.
    void setModes(const struct termios& modes);
    // Every byte the program wrote to the terminal.
    const std::string& output() const { return written; }
    // The screen as text, for failure messages.
    std::string dump() const;

private:
    void pump(int waitMs);
    void drain();
    bool waitingForKey() const;
    bool sessionAsleep() const;
    const std::vector<std::string>& watchedProcesses() const;
    unsigned long long readerBytes() const;
    int unreadInput() const;
    unsigned long long bytesRead() const;
    unsigned long long ioCount(const char* name) const;
    void readEvents(int waitMs);

    WaitSign waitSign;
    std::vector<std::string> watchedCommands;
    std::string terminalReader;
    mutable std::vector<std::string> watchedPids, readerPids;
    mutable long long watchedFoundAt = 0;
    int master = -1, slave = -1;
    int events = -1, commands = -1;   // from and to the shell
    pid_t shell = -1, program = -1, group = -1;
    bool ended = false;
    int status = -1, killSignal = 0, stopSignal = 0, stops = 0;
    bool readingPaused = false;
    struct termios before;
    VtermScreen terminal;
    std::string written;
};

// A process's state as /proc shows it: 'T' stopped, 'Z' ended but not yet
// waited for, 'R', 'S' or 'D' going on; 0 where there is no such process.
char processState(pid_t pid);
