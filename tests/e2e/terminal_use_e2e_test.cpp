// SPDX-License-Identifier: MIT
// The terminal build as it is used: every way out leaves the shell's prompt
// below the screen, terminals without bce and terminals larger than 80x25
// keep their own colours where the program does not draw, ESC waits for a
// slow link, a suspended job that is killed ends, and pastes are no input.
// Real GNU screen, tmux and bash where the fault was theirs to show.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/terminal_run.h"
#include "tests/support/erase_check.h"
#include "tests/support/scenario.h"

namespace {

using Directory = Scenarios::TemporaryDirectory;

using TerminalRun::expectModesRestored;
using TerminalRun::optionsIn;
using TerminalRun::rowText;

std::string screenText(const VtermScreen& screen, int rows = 25) {
    std::string text;
    for (int row = 0; row < rows; ++row)
        text += rowText(screen, row) + "\n";
    return text;
}

// Every cell's glyph and colours, to compare two moments of one run.
std::string screenCells(const VtermScreen& screen) {
    std::string cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const VtermScreen::Cell cell = screen.cell(row, column, true);
            cells += static_cast<char>(cell.character);
            cells += static_cast<char>(cell.attribute);
        }
    return cells;
}

// The bytes that hand the terminal back end the output: attributes reset,
// the new line below row 24 erased in the terminal's colours, the cursor
// shown; nothing after them.
constexpr char handBack[] = "\x1b[0m\r\n\x1b[K\x1b[?25h";

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The shell's prompt: at column 1 of the row below row 24, in the
// terminal's own colours, with nothing of the program's written after it.
void expectPromptBelowTheScreen(PtyRun& run, const std::string& what) {
    EXPECT_TRUE(run.screen().cursorVisible()) << what << ": cursor left hidden";
    EXPECT_EQ(run.screen().cursorColumn(), 0) << what << "\n" << run.dump();
    EXPECT_EQ(run.screen().cursorRow(), 24) << what << "\n" << run.dump();
    EXPECT_TRUE(endsWith(run.output(), handBack)) << what << ": output after the hand-back";
    run.writeToTerminal("$ ");   // the shell's prompt
    const VtermScreen::Cell prompt = run.screen().cell(24, 0);
    EXPECT_EQ(prompt.character, '$') << what;
    EXPECT_NE(prompt.problem.find("default colours"), std::string::npos) << what << ": the prompt in the program's colours";
    for (int column = 2; column < 80; ++column)
        EXPECT_NE(run.screen().cell(24, column).problem.find("default colours"), std::string::npos)
            << what << ": the prompt's row is not in the terminal's colours at column " << column + 1;
    expectModesRestored(run, what);
}

// Every way out, from every state it can be taken in: the prompt comes
// below the screen, the modes are as before, and nothing follows the
// hand-back. "^C" stays where the program writes it.
TEST(TerminalInUse, EveryWayOutLeavesThePromptBelowTheScreen) {
    enum Way { S, Esc, EscY, CtrlC, CtrlBackslash, Term, CtrlZ };
    struct From {
        const char* name;
        std::string keys;   // typed first
        bool changed;       // the colours differ from the file's
        bool atPrompt;      // the quit prompt is open
    };
    const From states[] = {
        {"no key", "", false, false},
        {"after A", "a", true, false},
        {"at the quit prompt", "a\x1b", true, true},
    };
    struct WayOut {
        Way way;
        const char* name;
        int exitCode;   // -1: stops (Ctrl-Z)
    };
    const WayOut ways[] = {
        {S, "S", 0},        {Esc, "ESC", 0},   {EscY, "ESC y", 0}, {CtrlC, "Ctrl-C", 255},
        {CtrlBackslash, "Ctrl-\\", 255}, {Term, "SIGTERM", 255}, {CtrlZ, "Ctrl-Z", -1},
    };
    for (const From& from : states)
        for (const WayOut& way : ways) {
            // ESC with changes opens the prompt, and at the prompt only y ends the run.
            if ((way.way == Esc && from.changed) || (way.way == S && from.atPrompt))
                continue;
            if (way.way == EscY && !from.changed)
                continue;
            const std::string what = std::string(way.name) + " " + from.name;
            SCOPED_TRACE(what);
            Directory directory;
            PtyRun run(optionsIn(directory));
            ASSERT_TRUE(run.settle()) << run.dump();
            for (char key : from.keys) {
                run.type(std::string(1, key));
                ASSERT_TRUE(run.settle()) << run.dump();
            }
            switch (way.way) {
            case S: run.type("s"); break;
            case Esc: run.type("\x1b"); break;
            case EscY:
                if (!from.atPrompt) {
                    run.type("\x1b");
                    ASSERT_TRUE(run.settle());
                }
                run.type("y");
                break;
            case CtrlC: run.typeWithoutWaiting("\x03"); break;
            case CtrlBackslash: run.typeWithoutWaiting("\x1c"); break;
            case Term: run.signal(SIGTERM); break;
            case CtrlZ: run.typeWithoutWaiting("\x1a"); break;
            }
            if (way.exitCode < 0) {
                ASSERT_TRUE(run.waitForStop()) << run.dump();
                expectPromptBelowTheScreen(run, what + ", stopped");
                run.foreground();
                ASSERT_TRUE(run.settle()) << run.dump();
                run.signal(SIGTERM);
            }
            ASSERT_TRUE(run.waitForExit()) << run.dump();
            EXPECT_EQ(run.exitCode(), way.exitCode < 0 ? 255 : way.exitCode);
            if (way.exitCode != 0) {
                EXPECT_NE(run.output().find("^C"), std::string::npos);
            }
            expectPromptBelowTheScreen(run, what);
        }
}

// Cells of the program's 80x25 (rows 1-24: it writes nothing on 25) in the
// terminal's default colours.
std::string defaultColouredCells(const VtermScreen& screen) {
    std::string cells;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 80; ++column)
            if (screen.cell(row, column).problem.find("default colours") != std::string::npos && cells.size() < 200)
                cells += std::to_string(column + 1) + "," + std::to_string(row + 1) + " ";
    return cells;
}

// A terminfo entry without bce (GNU screen's, which xterm-256color's
// libvterm would not show wrongly): no erase in colour reaches it, before
// and after C, and every cell is still drawn.
TEST(TerminalInUse, WithoutBceNoEraseIsInColour) {
    for (const char* term : {"screen-256color", "screen", "xterm-256color"}) {
        SCOPED_TRACE(term);
        const bool bce = std::strcmp(term, "xterm-256color") == 0;
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.term = term;
        PtyRun run(options);
        ASSERT_TRUE(run.settle()) << run.dump();
        const size_t start = run.output().size();
        const std::string startUp = EraseCheck::erasesInColour(run.output(), bce, bce);
        run.type("c");
        ASSERT_TRUE(run.settle()) << run.dump();
        const std::string afterC = EraseCheck::erasesInColour(run.output().substr(start), bce, bce);
        if (bce) {
            // The control: with bce the same frames erase in colour, which is cheaper.
            EXPECT_NE(startUp + afterC, "");
        } else {
            EXPECT_EQ(startUp, "") << "at start-up";
            EXPECT_EQ(afterC, "") << "after C";
        }
        EXPECT_EQ(defaultColouredCells(run.screen()), "") << run.dump();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit());
    }
}

// Checks a whole window larger than the program's 80x25: the program's
// cells explicit, every other cell blank in the terminal's default colours.
std::string wrongBeside(const VtermScreen& screen, int rows, int columns) {
    std::string wrong;
    for (int row = 0; row < rows; ++row)
        for (int column = row < 25 ? 80 : 0; column < columns; ++column) {
            const VtermScreen::Cell cell = screen.cell(row, column);
            if (cell.problem.find("default colours") == std::string::npos && wrong.size() < 200)
                wrong += std::to_string(column + 1) + "," + std::to_string(row + 1) + " ";
        }
    return wrong;
}

// Outside 80x25 the terminal keeps its own colours: during the run (start,
// after C, after a resize to another large size) and after it, where the
// shell's lines come in the terminal's colours, not on strips of black.
TEST(TerminalInUse, ALargerTerminalKeepsItsOwnColoursOutsideTheScreen) {
    for (const char* end : {"s", "\x03"}) {
        SCOPED_TRACE(end[0] == 's' ? "ended by S" : "ended by Ctrl-C");
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.rows = 32;
        options.columns = 100;
        options.shown = "\x1b[41mthe shell's own lines\r\n\x1b[0m$ pelcfg\r\n";
        PtyRun run(options);
        ASSERT_TRUE(run.settle()) << run.dump();
        EXPECT_EQ(wrongBeside(run.screen(), 32, 100), "") << "at start-up";
        EXPECT_EQ(defaultColouredCells(run.screen()), "");
        run.type("c");
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(wrongBeside(run.screen(), 32, 100), "") << "after C";
        run.resize(40, 120);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(wrongBeside(run.screen(), 40, 120), "") << "after a resize";
        EXPECT_EQ(defaultColouredCells(run.screen()), "");
        if (end[0] == 's')
            run.type(end);
        else
            run.typeWithoutWaiting(end);
        ASSERT_TRUE(run.waitForExit());
        run.writeToTerminal("$ ls\r\nPEL.CFG\r\n$ ");
        EXPECT_EQ(wrongBeside(run.screen(), 40, 120), "") << "after the run";
        EXPECT_EQ(run.screen().cell(24, 0).character, '$');
    }
}

// An arrow key or F1 whose bytes come apart after the ESC (a slow link)
// is still that key: nothing changes, the quit prompt does not open, the
// run does not end. ESCDELAY sets the wait; the control case shows it is
// read both ways.
TEST(TerminalInUse, AKeySplitAfterItsEscapeIsStillThatKey) {
    struct Case {
        const char* key;   // after the ESC
        int splitMs;
        const char* escDelay;   // nullptr: not set
        bool escapeAlone;       // the ESC then counts as ESC
    };
    const Case cases[] = {
        {"[A", 0, nullptr, false},   {"[A", 30, nullptr, false},  {"[A", 80, nullptr, false},
        {"OP", 80, nullptr, false},  {"[D", 80, nullptr, false},  {"OP", 30, nullptr, false},
        {"[A", 150, "300", false},   {"OP", 150, "300", false},
        {"[A", 80, "20", true},   // the control: a short ESCDELAY lets the ESC stand alone
    };
    for (const bool changed : {false, true})
        for (const Case& c : cases) {
            const std::string what = std::string("ESC, ") + std::to_string(c.splitMs) + " ms, " + c.key +
                                     (c.escDelay ? std::string(", ESCDELAY=") + c.escDelay : "") +
                                     (changed ? ", after A" : "");
            SCOPED_TRACE(what);
            Directory directory;
            PtyOptions options = optionsIn(directory);
            if (c.escDelay)
                options.environment = {std::string("ESCDELAY=") + c.escDelay};
            PtyRun run(options);
            ASSERT_TRUE(run.settle()) << run.dump();
            if (changed) {
                run.type("a");
                ASSERT_TRUE(run.settle());
            }
            const std::string before = screenCells(run.screen());
            run.typeWithoutWaiting("\x1b");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.splitMs));
            run.typeWithoutWaiting(c.key);
            ASSERT_TRUE(run.settle()) << run.dump();
            if (c.escapeAlone) {
                // Without changes the ESC ends the run; with them it opens the prompt.
                EXPECT_EQ(run.exited(), !changed) << run.dump();
                if (changed) {
                    EXPECT_NE(screenCells(run.screen()), before) << "the ESC alone did nothing";
                }
            } else {
                EXPECT_FALSE(run.exited()) << "the run ended";
                EXPECT_EQ(screenCells(run.screen()), before) << "the screen changed\n" << run.dump();
            }
            EXPECT_NE(access((directory.path + "/PEL.CFG").c_str(), F_OK), 0) << "saved";
        }
}

// C, then Ctrl-Z: stopped, with the screen as it was before the stop.
void suspendAfterC(PtyRun& run, std::string* screen = nullptr) {
    ASSERT_TRUE(run.settle());
    run.type("c");
    ASSERT_TRUE(run.settle());
    if (screen)
        *screen = screenText(run.screen());
    run.typeWithoutWaiting("\x1a");
    ASSERT_TRUE(run.waitForStop()) << run.dump();
}

// Ctrl-Z, then kill %1 (SIGTERM, then SIGCONT, the job left in the
// background): the run ends at once with 255, without stopping again for
// the terminal, and writes nothing after the modes went back. bg: it waits
// in the background, untouched, and fg repaints.
TEST(TerminalInUse, ASuspendedJobThatIsKilledEndsAndOneContinuedInTheBackgroundWaits) {
    {
        SCOPED_TRACE("kill %1");
        Directory directory;
        PtyRun run(optionsIn(directory));
        suspendAfterC(run);
        if (HasFatalFailure())
            return;
        const std::string atStop = run.output();
        run.continueInBackground(true);
        ASSERT_TRUE(run.waitForExit(3000)) << "still there, stopped by " << run.stoppedBy();
        EXPECT_EQ(run.exitCode(), 255);
        EXPECT_EQ(run.stopCount(), 1) << "stopped again (for tty output)";
        EXPECT_EQ(run.output(), atStop) << "written after the hand-back";
        expectModesRestored(run, "kill %1");
    }
    {
        SCOPED_TRACE("bg, then fg");
        Directory directory;
        PtyRun run(optionsIn(directory));
        std::string screen;
        suspendAfterC(run, &screen);
        if (HasFatalFailure())
            return;
        const std::string atStop = run.output();
        run.continueInBackground(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.settle(200);
        EXPECT_FALSE(run.exited());
        EXPECT_EQ(run.stopCount(), 1) << "stopped again (for tty output)";
        EXPECT_EQ(run.stoppedBy(), 0);
        EXPECT_EQ(run.output(), atStop) << "written from the background";
        expectModesRestored(run, "in the background");
        run.writeToTerminal("\x1b[0m\x1b[H\x1b[2J$ fg\r\n");
        run.foreground();
        ASSERT_TRUE(run.settle()) << run.dump();
        EXPECT_EQ(screenText(run.screen()), screen) << "not repainted after fg";
        EXPECT_EQ(run.modesNow().c_lflag & (ICANON | ECHO), 0u) << "not in raw mode after fg";
        run.type("c");
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(run.screen().cell(5, 28).attribute, 0x27) << "c after fg did not reach the program\n" << run.dump();
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.exitCode(), 255);
        expectPromptBelowTheScreen(run, "SIGTERM after fg");
    }
}

// Pumps the terminal until `done` holds, or the time is up: the one wait
// of the tests that drive bash in the terminal.
bool pumpUntil(PtyRun& run, const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        run.settle(50);
    }
    return true;
}

// Pumps the terminal until its text has `wanted`, or the time is up.
bool waitForText(PtyRun& run, const std::string& wanted, int timeoutMs, int rows = 25) {
    return pumpUntil(
        run, [&] { return screenText(run.screen(), rows).find(wanted) != std::string::npos; }, timeoutMs);
}

// The first child of a process; -1 where it has none.
pid_t firstChild(pid_t parent) {
    const std::string pid = std::to_string(parent);
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    pid_t child = -1;
    return children >> child ? child : -1;
}

// A real interactive bash in the pty, which does its own job control, and
// the program started from its prompt as bash's job. Each step waits for
// what shows that it is done: a text on the screen, or the job's state.
class BashJob {
public:
    explicit BashJob(const Directory& directory) : run(bashOptions(directory)) {}
    ~BashJob() {
        run.typeWithoutWaiting("exit\r");
        run.waitForExit(3000);
    }
    BashJob(const BashJob&) = delete;
    BashJob& operator=(const BashJob&) = delete;

    PtyRun run;

    // At bash's prompt: the command line that clears the screen and starts
    // the program, with `after` (" &") at its end. True once the job is there.
    bool start(const char* after = "") {
        if (!started)
            started = waitForText(run, "$", 5000);
        if (!started)
            return false;
        run.typeWithoutWaiting(std::string("printf '\\033[H\\033[2J'; ") + TerminalRun::program() + after + "\r");
        return pumpUntil(run, [&] { return (job = firstChild(run.pid())) > 0; });
    }
    // The program's menu drawn, and the program waiting for a key.
    bool menuShown() { return waitForText(run, "ESC. Quit", 5000) && run.settle(); }
    // Ctrl-Z, and bash saying that the job stopped.
    bool suspend() {
        run.typeWithoutWaiting("\x1a");
        return waitForText(run, "Stopped", 5000);
    }
    // The job stopped (by Ctrl-Z, or by the system as a job in the
    // background that takes the terminal).
    bool stopped() {
        return pumpUntil(run, [&] { return processState(job) == 'T'; });
    }
    // kill %1; once the job has ended, or the time for it is up, bash lists
    // its jobs. bash may take note of a job's end only when it next waits
    // for a child (until then its list says Stopped): a command of its own
    // comes first. False where the list did not come.
    bool killAndListJobs() {
        run.typeWithoutWaiting("kill %1\r");
        pumpUntil(run, [&] {
            const char state = processState(job);
            return state == 0 || state == 'Z';
        });
        run.typeWithoutWaiting("/bin/true; jobs; echo \"jobs listed\"\r");
        return waitForText(run, "jobs listed\n", 5000);
    }
    std::string text() const { return screenText(run.screen()); }

private:
    static PtyOptions bashOptions(const Directory& directory) {
        PtyOptions options = optionsIn(directory);
        options.program = PELCFG_BASH;
        options.arguments = {"--norc", "--noprofile", "-i"};
        options.waitSign = WaitSign::SessionAsleep;
        options.environment = {"PS1=$ ", "PROMPT_COMMAND=", "HISTFILE=/dev/null"};
        return options;
    }

    bool started = false;   // bash's first prompt came
    pid_t job = -1;
};

// Ctrl-Z, then kill %1, under a real interactive bash: bash's lines come
// below the screen, and the job ends with 255 without stopping again for
// tty output.
TEST(TerminalInUse, KillOfASuspendedJobUnderBashEndsItWith255) {
    Directory directory;
    BashJob bash(directory);
    ASSERT_TRUE(bash.start()) << bash.run.dump();
    ASSERT_TRUE(bash.menuShown()) << bash.run.dump();
    bash.run.type("c");
    ASSERT_TRUE(bash.run.settle()) << bash.run.dump();
    ASSERT_TRUE(bash.suspend()) << bash.run.dump();
    // bash's lines came below the screen: the menu's lines are whole.
    const std::string stopped = bash.text();
    EXPECT_NE(stopped.find("L.   Load default colours\n"), std::string::npos) << bash.run.dump();
    EXPECT_NE(stopped.find("ESC. Quit Config program\n"), std::string::npos) << bash.run.dump();
    ASSERT_TRUE(bash.killAndListJobs()) << bash.run.dump();
    const std::string after = bash.text();
    EXPECT_EQ(after.find("tty output"), std::string::npos) << bash.run.dump();
    EXPECT_NE(after.find("Exit 255"), std::string::npos) << bash.run.dump();
}

// Started with & under a real bash: the system stops it as it takes the
// terminal. fg then runs it as if started in the foreground; kill %1 ends
// it with 255, the terminal never taken.
TEST(TerminalInUse, AJobStartedInTheBackgroundRunsAfterFgAndEndsWhenKilled) {
    Directory directory;
    BashJob bash(directory);
    {
        SCOPED_TRACE("fg");
        ASSERT_TRUE(bash.start(" &")) << bash.run.dump();
        ASSERT_TRUE(bash.stopped()) << bash.run.dump();
        bash.run.typeWithoutWaiting("jobs\r");
        ASSERT_TRUE(waitForText(bash.run, "Stopped", 5000)) << bash.run.dump();
        bash.run.typeWithoutWaiting("fg; echo \"ended\"\"-with $?\"\r");
        ASSERT_TRUE(bash.menuShown()) << bash.run.dump();
        bash.run.typeWithoutWaiting("\x1b");
        ASSERT_TRUE(waitForText(bash.run, "ended-with", 5000)) << bash.run.dump();
        const std::string after = bash.text();
        EXPECT_EQ(after.find("refuses"), std::string::npos) << bash.run.dump();
        EXPECT_NE(after.find("ended-with 0"), std::string::npos) << bash.run.dump();
    }
    {
        SCOPED_TRACE("kill %1");
        ASSERT_TRUE(bash.start(" &")) << bash.run.dump();
        ASSERT_TRUE(bash.stopped()) << bash.run.dump();
        ASSERT_TRUE(bash.killAndListJobs()) << bash.run.dump();
        const std::string after = bash.text();
        EXPECT_EQ(after.find("refuses"), std::string::npos) << bash.run.dump();
        EXPECT_NE(after.find("Exit 255"), std::string::npos) << bash.run.dump();
    }
}

// A real GNU screen between the program and the terminal: its entry has no
// bce, so whatever it erases shows the default background to the terminal
// outside. No cell of the screen may, before or after C.
TEST(TerminalInUse, UnderGnuScreenNoCellShowsTheDefaultBackground) {
    Directory directory, sockets;
    ASSERT_EQ(chmod(sockets.path.c_str(), 0700), 0);
    const std::string config = sockets.path + "/screenrc";
    FILE* file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("startup_message off\nterm screen-256color\nvbell off\n", file);
    std::fclose(file);
    const std::string session = "pelcfg-test-" + std::to_string(getpid());
    for (const char* inside : {"screen-256color", "screen"}) {
        SCOPED_TRACE(inside);
        PtyOptions options = optionsIn(directory);
        options.program = PELCFG_SCREEN;
        options.arguments = {"-q", "-c", config, "-S", session, "-T", inside, TerminalRun::program()};
        options.environment = {"SCREENDIR=" + sockets.path};
        options.waitSign = WaitSign::SessionAsleep;
        options.watchedCommands = {"screen", "SCREEN", "pelcfg"};
        PtyRun run(options);
        ASSERT_TRUE(waitForText(run, "ESC. Quit", 5000)) << run.dump();
        ASSERT_TRUE(run.settle()) << run.dump();
        EXPECT_EQ(defaultColouredCells(run.screen()), "") << "at start-up\n" << run.dump();
        run.type("c");
        ASSERT_TRUE(run.settle()) << run.dump();
        EXPECT_EQ(run.screen().cell(5, 28).attribute & 0x70, 0x10) << "c did not reach the program\n" << run.dump();
        EXPECT_EQ(defaultColouredCells(run.screen()), "") << "after C\n" << run.dump();
        run.typeWithoutWaiting("\x03");   // the program's Ctrl-C, through screen
        EXPECT_TRUE(run.waitForExit(5000)) << "screen did not end with the program";
        const std::string quit = "SCREENDIR=" + sockets.path + " screen -S " + session + " -X quit >/dev/null 2>&1";
        if (!run.exited() && std::system(quit.c_str()) != 0) {
            // Nothing left to end.
        }
    }
}

// A word for sh, in single quotes.
std::string quoted(const std::string& word) {
    std::string text = "'";
    for (char c : word)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// A real tmux, on a socket of the test's own, with one 80x24 pane: an
// interactive bash in the directory, under the TERM given. bash runs
// without line editing, so that it marks no paste of its own: a paste
// still marked when it reads one shows as ESC [ 200 ~ in its line.
class TmuxPane {
public:
    TmuxPane(const Directory& directory, const std::string& term) {
        const std::string shell = "env TERM=" + term + " PS1='$ ' HISTFILE=/dev/null " + PELCFG_BASH +
                                  " --norc --noprofile --noediting -i";
        started = tmux("new-session -d -x 80 -y 24 -c " + quoted(directory.path) + " " + quoted(shell));
    }
    ~TmuxPane() { tmux("kill-server"); }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool started = false;

    // tmux with these arguments: whether it succeeded, and what it printed.
    bool tmux(const std::string& arguments, std::string* printed = nullptr) const {
        const std::string command = std::string("env -u TMUX ") + PELCFG_TMUX + " -S " +
                                    quoted(sockets.path + "/socket") + " -f /dev/null " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return false;
        std::string text;
        char buffer[4096];
        while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, got);
        if (printed)
            *printed = text;
        return pclose(pipe) == 0;
    }
    std::string text() const {
        std::string shown;
        tmux("capture-pane -p", &shown);
        return shown;
    }
    bool waitUntil(const std::function<bool(const std::string&)>& done, int timeoutMs = 5000) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            if (done(text()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    bool waitFor(const std::string& wanted, int timeoutMs = 5000) const {
        return waitUntil([&](const std::string& shown) { return shown.find(wanted) != std::string::npos; },
                         timeoutMs);
    }
    void type(const std::string& text) const { tmux("send-keys -l " + quoted(text)); }
    void press(const char* key) const { tmux(std::string("send-keys ") + key); }
    // As the user's terminal pastes: marked where the program asked for it.
    void paste(const std::string& bytes) const {
        const std::string file = sockets.path + "/buffer";
        std::ofstream(file, std::ios::binary) << bytes;
        tmux("load-buffer -b pasted " + quoted(file));
        tmux("paste-buffer -p -d -b pasted");
    }
    // The program: the shell's child.
    pid_t program() const {
        std::string shell;
        tmux("display-message -p '#{pane_pid}'", &shell);
        return firstChild(std::atoi(shell.c_str()));
    }

private:
    Directory sockets;
};

// Starts the program from the shell's prompt; its process, -1 where it did not start.
pid_t startIn(const TmuxPane& pane) {
    if (!pane.waitFor("$"))
        return -1;
    pane.type(std::string(PELCFG_PROGRAM) + "\n");
    if (!pane.waitFor("ESC. Quit"))
        return -1;
    return pane.program();
}

// Waits for the program's end; then the shell says its exit code.
bool endsWithExitCode(const TmuxPane& pane, pid_t program, int exitCode) {
    for (int wait = 0; wait < 250 && kill(program, 0) == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pane.type("echo \"end\"\"ed $?\"\n");
    return pane.waitFor("ended " + std::to_string(exitCode));
}

// Files in the folder whose names start so.
std::string filesNamed(const Directory& directory, const std::string& start) {
    std::string found;
    if (DIR* folder = opendir(directory.path.c_str())) {
        while (const dirent* entry = readdir(folder))
            if (std::string(entry->d_name).compare(0, start.size(), start) == 0)
                found += std::string(entry->d_name) + " ";
        closedir(folder);
    }
    return found;
}

// A paste through tmux, with S, other keys, ESC sequences and command lines
// in it: while the program runs (and after fg) it is no input, so nothing
// changes, nothing is saved and the run goes on; none of it reaches the
// shell. At the shell's prompt (the job stopped, or the run over) pastes
// come unmarked again. The same where terminfo knows no bracketed paste
// (screen): the program marks pastes all the same, which a terminal
// without them ignores.
TEST(TerminalInUse, UnderTmuxAPasteIsNoInputAndNoneOfItReachesTheShell) {
    const std::string pasted = "aS\x1b[A\x1bOPl\ntouch pasted-file\nS\n";
    for (const char* term : {"xterm-256color", "screen"}) {
        SCOPED_TRACE(term);
        Directory directory;
        TmuxPane pane(directory, term);
        ASSERT_TRUE(pane.started);
        const pid_t program = startIn(pane);
        ASSERT_GT(program, 0) << pane.text();
        pane.paste(pasted);

        pane.press("C-z");
        ASSERT_TRUE(pane.waitFor("Stopped")) << "the paste ended the run\n" << pane.text();
        pane.paste("echo \"pas\"\"ted while stopped\"\n");
        ASSERT_TRUE(pane.waitFor("pasted while stopped")) << "pastes still marked\n" << pane.text();
        pane.type("fg\n");
        ASSERT_TRUE(pane.waitUntil([](const std::string& shown) { return shown.find("Stopped") == std::string::npos; }))
            << "not repainted after fg\n" << pane.text();
        pane.paste(pasted);

        pane.press("Escape");   // ends the run at once where no colour has changed
        ASSERT_TRUE(endsWithExitCode(pane, program, 0)) << pane.text();
        pane.paste("echo \"pas\"\"ted after\"\n");
        ASSERT_TRUE(pane.waitFor("pasted after")) << "pastes still marked after the run\n" << pane.text();
        EXPECT_EQ(filesNamed(directory, "PEL.CFG"), "") << "saved";
        EXPECT_EQ(filesNamed(directory, "pasted-file"), "") << "the shell ran a pasted line";
        EXPECT_EQ(pane.text().find("pasted-file"), std::string::npos) << pane.text();
    }
}

// A paste too long to have come whole when the run ends (SIGTERM while
// tmux still sends it): the rest is read to its end and dropped, so that
// none of its lines runs in the shell.
TEST(TerminalInUse, UnderTmuxAPasteStillArrivingWhenTheRunEndsNeverReachesTheShell) {
    Directory directory;
    TmuxPane pane(directory, "xterm-256color");
    ASSERT_TRUE(pane.started);
    const pid_t program = startIn(pane);
    ASSERT_GT(program, 0) << pane.text();
    std::string lines;
    for (int line = 0; line < 20000; ++line)
        lines += "touch leaked-" + std::to_string(line) + "  # a line of a long paste, longer than a pty holds\n";
    pane.paste(lines);
    ASSERT_EQ(kill(program, SIGTERM), 0);
    ASSERT_TRUE(endsWithExitCode(pane, program, 255)) << pane.text();
    pane.paste("echo \"pas\"\"ted after\"\n");
    ASSERT_TRUE(pane.waitFor("pasted after")) << pane.text();
    EXPECT_EQ(filesNamed(directory, "leaked-").substr(0, 200), "") << "the shell ran pasted lines";
}

}  // namespace
