// SPDX-License-Identifier: MIT
// The real build/pelcfg in a pseudo-terminal read back through libvterm:
// the shared scenarios with keys typed as a user types them, and what only
// a terminal has (no terminal at all, the monochrome terminfo entry, signals,
// a window too small, a locale without UTF-8, the modes handed back).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/scenario_io.h"
#include "tests/e2e/terminal_run.h"
#include "tests/support/erase_check.h"
#include "tests/support/scenario.h"

namespace {

using Scenarios::Scenario;
using ScenarioIo::keyBytes;
using ScenarioIo::screenOf;

// What the shell left on the screen: the scenario's found screen, plain.
std::string shownAtStart(const Scenario& s) {
    std::string bytes;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int column = 0; column < 80; ++column)
            line += static_cast<char>(s.found.cells[row][column].character);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty())
            bytes += "\x1b[" + std::to_string(row + 1) + "H" + line;   // ASCII in the tables' found screens
    }
    return bytes + "\x1b[" + std::to_string(s.startRow) + ";" + std::to_string(s.startColumn) + "H";
}

using TerminalRun::expectModesRestored;
using TerminalRun::optionsIn;
using TerminalRun::rowText;

using Directory = Scenarios::TemporaryDirectory;

struct TerminalCase {
    Scenario scenario;
    std::string colorTerm;
    std::string label;
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.label; }

// Runs one scenario and checks all it says; the monochrome adapter is a
// terminal whose terminfo entry has no colours.
void runScenario(const TerminalCase& c) {
    const Scenario& s = c.scenario;
    Directory directory, elsewhere;
    Scenarios::writeStartFiles(s, directory.path);
    const bool monochrome = (s.equipment & 0x30) == 0x30;
    PtyOptions options = optionsIn(directory);
    options.term = monochrome ? "vt100" : "xterm-256color";
    options.colorTerm = c.colorTerm;
    options.shown = shownAtStart(s);
    // The screen is the terminal's even with standard output elsewhere.
    options.stdoutPath = elsewhere.path + "/stdout";
    options.stderrPath = elsewhere.path + "/stderr";   // a failed save's reason goes there
    PtyRun run(options);

    ASSERT_TRUE(run.settle()) << "no key wait at the start\n" << run.dump();
    for (const Scenarios::Key& key : s.keys) {
        if (run.exited())
            break;   // the keys after the end are never typed
        if (key.kind == Scenarios::Key::Break) {
            run.signal(SIGINT);
            ASSERT_TRUE(run.waitForExit()) << "Ctrl-Break did not end the run\n" << run.dump();
            break;
        }
        run.type(keyBytes(key));
        if (key.kind == Scenarios::Key::Character && key.code == 27)
            std::this_thread::sleep_for(std::chrono::milliseconds(60));   // ESC alone, then a pause
        ASSERT_TRUE(run.settle()) << "after " << Scenarios::keyName(key) << "\n" << run.dump();
    }

    if (!ScenarioIo::endsAsTheTableSays(run, s))
        return;

    const Scenarios::Screen shown = screenOf(run, monochrome, &s.screen, false, run.exited() && !monochrome);
    EXPECT_EQ(Scenarios::describeDifferences(s.screen, shown), "") << run.dump();
    if (run.exited()) {
        // Handed back: the cursor shows at the start of a line of its own:
        // below row 24 after the full screen; in line mode where the
        // program left it or on the row below.
        EXPECT_TRUE(run.screen().cursorVisible()) << "cursor left hidden";
        EXPECT_EQ(run.screen().cursorColumn() + 1, 1);
        bool emptyRow = s.cursorColumn == 1;
        for (const Scenarios::Cell& cell : s.screen.cells[s.cursorRow - 1])
            emptyRow = emptyRow && cell.blank();
        const int promptRow = !monochrome ? 25 : emptyRow ? s.cursorRow : s.cursorRow + 1;
        EXPECT_EQ(run.screen().cursorRow() + 1, promptRow);
    } else {
        EXPECT_EQ(run.screen().cursorVisible(), s.cursorVisible);
        if (s.cursorVisible) {
            EXPECT_EQ(run.screen().cursorColumn() + 1, s.cursorColumn);
            EXPECT_EQ(run.screen().cursorRow() + 1, s.cursorRow);
        }
    }
    EXPECT_EQ(Scenarios::checkSavedFile(s, directory.path), "");

    if (!run.exited()) {
        // SIGTERM ends a waiting run as Ctrl-Break does.
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit()) << "SIGTERM did not end the run";
        EXPECT_EQ(run.exitCode(), 255);
        EXPECT_TRUE(run.screen().cursorVisible());
    }
    expectModesRestored(run);
    std::string redirected;
    ASSERT_TRUE(Scenarios::readWholeFile(elsewhere.path + "/stdout", redirected));
    EXPECT_EQ(redirected, "") << "the program wrote to standard output";
}

std::vector<TerminalCase> terminalCases() {
    std::vector<TerminalCase> cases;
    for (const Scenario& s : Scenarios::scenariosFor("terminal")) {
        cases.push_back({s, "", s.name});
        if (s.alsoTrueColour)
            cases.push_back({s, "truecolor", s.name + "-truecolor"});
    }
    return cases;
}

class TerminalScenarios : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalScenarios, RunAsInTheTable) { runScenario(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, TerminalScenarios, ::testing::ValuesIn(terminalCases()),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) {
                             return Scenarios::testName(info.param.label);
                         });

TEST(TerminalEndToEnd, WithoutATerminalSaysSoOnOneLineAndEndsWithCode1) {
    Directory directory;
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();   // a new session has no controlling terminal
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(errors[1], 2);
        close(errors[0]);
        if (chdir(directory.path.c_str()) != 0)
            _exit(126);
        execl(TerminalRun::program(), TerminalRun::program(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    std::string message;
    char buffer[256];
    ssize_t count;
    while ((count = read(errors[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<size_t>(count));
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "not one line: " << message;
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
}

// One line on standard error, and nothing written to the terminal.
void expectOneLineMessage(const std::string& path, const std::string& part) {
    std::string message;
    ASSERT_TRUE(Scenarios::readWholeFile(path, message));
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "not one line: " << message;
    EXPECT_NE(message.find(part), std::string::npos) << message;
}

// A job whose shell has gone runs in an orphaned background process group,
// where the terminal refuses to change its modes.
TEST(TerminalEndToEnd, ATerminalThatRefusesRawModeEndsTheRunWithCode1AndChangesNothing) {
    Directory directory, elsewhere;
    PtyOptions options = optionsIn(directory);
    options.orphaned = true;
    options.stderrPath = elsewhere.path + "/stderr";
    PtyRun run(options);
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(run.output(), "") << "the program wrote to the terminal";
    expectModesRestored(run);
    expectOneLineMessage(options.stderrPath, "raw mode");
}

// The command line is answered without the terminal: its modes and screen
// are left alone, and the answer goes where it was asked for.
struct CommandLineCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> inStdout;   // each must be in standard output
    std::string inStderr;                // in the one line on standard error; "": nothing there
};

TEST(TerminalEndToEnd, TheCommandLineIsAnsweredWithoutTouchingTheTerminal) {
    const CommandLineCase cases[] = {
        {{"--help"}, 0, {"Usage: pelcfg", "PEL.CFG", "ESC", "Ctrl-C", "Exit status", "255", "man pelcfg", "man ./pelcfg.1"}, ""},
        {{"--version"}, 0, {"\nCopyright (C) 2026 the pelcfg authors\n", "License MIT", "NO WARRANTY"}, ""},
        {{"--colour"}, 2, {}, "--help"},
        {{"-h"}, 2, {}, "--help"},
        {{"PEL.CFG"}, 2, {}, "--help"},
        {{""}, 2, {}, "--help"},
        {{"--help", "--version"}, 2, {}, "--help"},
        {{"--version", "x"}, 2, {}, "--help"},
    };
    for (const CommandLineCase& c : cases) {
        std::string label;
        for (const std::string& argument : c.arguments)
            label += " '" + argument + "'";
        SCOPED_TRACE("pelcfg" + label);
        Directory directory, elsewhere;
        PtyOptions options = optionsIn(directory);
        options.arguments = c.arguments;
        options.stdoutPath = elsewhere.path + "/stdout";
        options.stderrPath = elsewhere.path + "/stderr";
        PtyRun run(options);
        ASSERT_TRUE(run.waitForExit()) << "still running\n" << run.dump();
        EXPECT_EQ(run.exitCode(), c.exitCode);
        EXPECT_EQ(run.output(), "") << "the terminal was written to";
        expectModesRestored(run);
        std::string out, err;
        ASSERT_TRUE(Scenarios::readWholeFile(options.stdoutPath, out));
        ASSERT_TRUE(Scenarios::readWholeFile(options.stderrPath, err));
        for (const std::string& part : c.inStdout)
            EXPECT_NE(out.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << out;
        if (c.arguments.size() == 1 && c.arguments[0] == "--version") {
            // GNU style: the name and the version alone on the first line.
            const std::string first = out.substr(0, out.find('\n'));
            EXPECT_EQ(first.rfind("pelcfg ", 0), 0u) << first;
            EXPECT_EQ(first.find(' ', 7), std::string::npos) << first;
        }
        if (c.inStderr.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(out, "");
            expectOneLineMessage(options.stderrPath, c.inStderr);
        }
    }
}

// A terminal without escape sequences gets none: the monochrome message
// as plain text, and nothing at the hand-back.
TEST(TerminalEndToEnd, ADumbTerminalGetsNoEscapeSequence) {
    Directory directory;
    PtyOptions options = optionsIn(directory);
    options.term = "dumb";
    PtyRun run(options);
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << "an escape sequence in: " << run.output();
    EXPECT_NE(run.output().find("Monochrome adaptor fitted."), std::string::npos) << run.output();
    expectModesRestored(run);
}

// ESC [ n b anywhere in the bytes.
bool holdsRepeat(const std::string& bytes) {
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        if (end > at + 2 && end < bytes.size() && bytes[end] == 'b')
            return true;
    }
    return false;
}

// The lines drawn as runs of one glyph, which a repeat the terminal does
// not carry out would shrink: the title's underline and the box's top and
// bottom borders. "" when all are whole.
std::string brokenLines(const VtermScreen& screen, bool utf8) {
    const struct {
        int row, first, last;
        uint8_t glyph;
    } lines[] = {{1, 0, 19, '-'}, {3, 28, 72, utf8 ? uint8_t{0xCD} : uint8_t{'='}}, {17, 28, 72, utf8 ? uint8_t{0xCD} : uint8_t{'='}}};
    std::string broken;
    for (const auto& line : lines)
        for (int column = line.first; column <= line.last; ++column)
            if (screen.cell(line.row, column).character != line.glyph) {
                broken += "row " + std::to_string(line.row + 1) + " from column " + std::to_string(column + 1) + "; ";
                break;
            }
    return broken;
}

// REP (ESC [ n b) only where the terminal surely repeats what it is given:
// never in a UTF-8 locale, as a repeat of a character outside ASCII is
// undefined in practice (tmux repeats only ASCII, and over ssh from a
// tmux pane TERM says xterm-256color without TMUX to tell); elsewhere,
// for the ASCII stand-ins, where terminfo has rep, except inside GNU
// screen, which repeats nothing. The tmux rows run a real tmux between
// the program and the terminal, with xterm-256color as its panes' TERM.
TEST(TerminalEndToEnd, RepeatsGlyphsOnlyOutsideUtf8AndWhereTheTerminalRepeats) {
    struct Case {
        const char* what;
        const char* locale;
        std::vector<std::string> environment;
        const char* inTmux;   // the command in tmux's pane; nullptr: no tmux
        bool repeats;         // REP in the program's bytes (not seen through tmux)
    };
    const std::string program = PELCFG_PROGRAM;
    const std::string withoutTmux = "env -u TMUX " + program;
    const Case cases[] = {
        {"xterm-256color, UTF-8", "C.UTF-8", {}, nullptr, false},
        {"xterm-256color, C", "C", {}, nullptr, true},
        {"xterm-256color, C, inside GNU screen", "C", {"STY=1.pts-0.host"}, nullptr, false},
        {"a tmux pane reached without TMUX, UTF-8", "C.UTF-8", {}, withoutTmux.c_str(), false},
        {"inside tmux, C", "C", {}, program.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool utf8 = std::strcmp(c.locale, "C") != 0;
        Directory directory, sockets;
        PtyOptions options = optionsIn(directory);
        options.locale = c.locale;
        options.environment = c.environment;
        const std::string socket = sockets.path + "/tmux";
        if (c.inTmux) {
            const std::string config = sockets.path + "/tmux.conf";
            FILE* file = std::fopen(config.c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fputs("set -g default-terminal xterm-256color\nset -g status off\n", file);
            ASSERT_EQ(std::fclose(file), 0);
            options.program = PELCFG_TMUX;
            options.arguments = {"-S", socket, "-f", config, "new-session", "-c", directory.path, c.inTmux};
            options.waitSign = WaitSign::SessionAsleep;
            options.watchedCommands = {"tmux: server", "pelcfg"};
        }
        PtyRun run(options);
        bool shown = false;
        for (int tries = 0; tries < 100 && !shown; ++tries) {
            ASSERT_TRUE(run.settle()) << run.dump();
            shown = run.screen().cell(23, 28).character == 'E';   // "ESC. Quit Config program"
        }
        ASSERT_TRUE(shown) << run.dump();
        if (!c.inTmux) {
            EXPECT_EQ(holdsRepeat(run.output()), c.repeats) << run.dump();
        }
        EXPECT_EQ(brokenLines(run.screen(), utf8), "") << run.dump();
        if (c.inTmux) {
            const std::string stop = std::string(PELCFG_TMUX) + " -S " + socket + " kill-server 2>/dev/null";
            EXPECT_EQ(std::system(stop.c_str()), 0);
            EXPECT_TRUE(run.waitForExit()) << "tmux went on";
        }
    }
}

TEST(TerminalEndToEnd, AnIgnoredSigintStaysIgnored) {
    Directory directory;
    PtyOptions options = optionsIn(directory);
    options.ignoredSignals = {SIGINT};
    PtyRun run(options);
    ASSERT_TRUE(run.settle());
    run.signal(SIGINT);
    run.type("c");   // still taking keys after it
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(run.exited()) << "SIGINT ended a run started with it ignored";
    EXPECT_EQ(run.screen().cell(5, 28).attribute, 0x17) << "c did not reach the program";
    run.signal(SIGHUP);   // a hang-up ends it the Ctrl-Break way
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exitCode(), 255);
    expectModesRestored(run);
}

// The program writes nothing on row 25, so an 80x24 terminal (xterm's
// default) shows all of it, and its keys count.
TEST(TerminalEndToEnd, An80x24TerminalShowsTheWholeScreen) {
    Directory full, short24;
    PtyRun tall(optionsIn(full));
    PtyOptions options = optionsIn(short24);
    options.rows = 24;
    PtyRun run(options);
    ASSERT_TRUE(tall.settle());
    ASSERT_TRUE(run.settle());
    for (int round = 0; round < 2; ++round) {
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 80; ++column) {
                const VtermScreen::Cell want = tall.screen().cell(row, column), seen = run.screen().cell(row, column);
                const Scenarios::Cell meant{want.character, want.attribute}, shown{seen.character, seen.attribute};
                ASSERT_TRUE(seen.problem.empty() && shown.looksLike(meant))
                    << "round " << round << ", cell " << column + 1 << "," << row + 1 << "\n" << run.dump();
            }
        if (round == 0) {
            tall.type("c");
            run.type("c");
            ASSERT_TRUE(tall.settle());
            ASSERT_TRUE(run.settle());
        }
    }
    EXPECT_EQ(run.screen().cell(5, 28).attribute, 0x17) << "c did not reach the program";
}

// The terminal takes a new size; true once the program has drawn for it.
bool resizedTo(PtyRun& run, int rows, int columns) {
    run.resize(rows, columns);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return run.settle();
}

// While the notice stands in for the screen, keys are dropped unseen (an S
// would save and end the run); Ctrl-Break still ends it.
TEST(TerminalEndToEnd, ATooSmallWindowShowsANoticeTakesNoKeysAndTheScreenComesBackWhenItGrows) {
    Directory directory;
    PtyRun run(optionsIn(directory));
    ASSERT_TRUE(run.settle());
    const Scenarios::Screen before = screenOf(run, false);
    ASSERT_TRUE(resizedTo(run, 20, 60));
    EXPECT_NE(rowText(run.screen(), 0, 0, 60).find("80x24"), std::string::npos) << run.dump();
    for (const char* keys : {"c", "s", "\x1b[A", "L"}) {
        run.type(keys);
        ASSERT_TRUE(run.settle());
    }
    EXPECT_FALSE(run.exited()) << "a key typed under the notice ended the run";
    EXPECT_NE(access((directory.path + "/PEL.CFG").c_str(), F_OK), 0) << "saved unseen";
    ASSERT_TRUE(resizedTo(run, 25, 80));
    EXPECT_EQ(Scenarios::describeDifferences(before, screenOf(run, false, &before)), "") << run.dump();
    run.type("c");   // seen again: keys count again
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screen().cell(5, 28).attribute, 0x17) << "c did not reach the program";

    ASSERT_TRUE(resizedTo(run, 20, 60));
    run.signal(SIGINT);
    ASSERT_TRUE(run.waitForExit()) << "Ctrl-Break did not end a run under the notice";
    EXPECT_EQ(run.exitCode(), 255);
    expectModesRestored(run);
}

// At 80x23 (a pane of a fixed size) the notice names the ways out, and
// they work there: ESC quits where no colour has changed; with changes it
// opens the quit prompt unseen, whose y is dropped, so that nothing is
// lost unasked; Ctrl-C quits in every state. No other key acts.
TEST(TerminalEndToEnd, ATooSmallTerminalNamesItsWaysOutAndTheyWork) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "after A" : "no colour changed");
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.rows = changed ? 24 : 23;
        PtyRun run(options);
        ASSERT_TRUE(run.settle()) << run.dump();
        if (changed) {
            run.type("a");
            ASSERT_TRUE(run.settle());
            ASSERT_TRUE(resizedTo(run, 23, 80));
        }
        EXPECT_EQ(rowText(run.screen(), 0), "Please make the terminal at least 80x24 (it is 80x23).") << run.dump();
        EXPECT_EQ(rowText(run.screen(), 1), "ESC quits if no colour was changed; Ctrl-C quits without saving.") << run.dump();
        for (int row = 2; row < 23; ++row)
            EXPECT_EQ(rowText(run.screen(), row), "") << "row " << row + 1 << "\n" << run.dump();
        for (const char* keys : {"s", "L", "\x1b[A", "y", "\x1bs"}) {
            run.type(keys);
            ASSERT_TRUE(run.settle());
        }
        EXPECT_FALSE(run.exited()) << "a key other than ESC acted under the notice";
        run.type("\x1b");
        ASSERT_TRUE(run.settle()) << run.dump();
        if (!changed) {
            ASSERT_TRUE(run.waitForExit()) << "ESC did not quit under the notice\n" << run.dump();
            EXPECT_EQ(run.exitCode(), 0);
        } else {
            EXPECT_FALSE(run.exited()) << "ESC quit with the colours unsaved";
            run.type("y");   // would answer the unseen prompt
            ASSERT_TRUE(run.settle());
            EXPECT_FALSE(run.exited()) << "y answered a prompt nobody saw";
            ASSERT_TRUE(resizedTo(run, 24, 80));
            EXPECT_NE(rowText(run.screen(), 23).find("Still quit? (y/N)"), std::string::npos) << "the prompt ESC opened\n"
                                                                                      << run.dump();
            ASSERT_TRUE(resizedTo(run, 23, 80));
            run.typeWithoutWaiting("\x03");
            ASSERT_TRUE(run.waitForExit()) << "Ctrl-C did not quit under the notice";
            EXPECT_EQ(run.exitCode(), 255);
        }
        EXPECT_NE(access((directory.path + "/PEL.CFG").c_str(), F_OK), 0) << "saved unseen";
        EXPECT_TRUE(run.screen().cursorVisible());
        expectModesRestored(run);
    }
}

// The box in the locale's characters: ASCII stand-ins outside UTF-8. A
// locale this machine does not have counts by its name (the static build
// on a system whose C library keeps its locales elsewhere sees none).
TEST(TerminalEndToEnd, TheBoxIsDrawnInAsciiOutsideUtf8) {
    const struct {
        const char* locale;
        bool utf8;
    } cases[] = {
        {"C", false},
        {"POSIX", false},
        {"C.UTF-8", true},
        {"xx_XX.UTF-8", true},         // not on this machine
        {"xx_XX.utf8@euro", true},     // nor this
        {"xx_XX.ISO-8859-1", false},   // nor this
        {"xx_XX", false},
        {"UTF-8", true},               // a codeset alone, as macOS' ssh sends it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.locale = c.locale;
        PtyRun run(options);
        ASSERT_TRUE(run.settle());
        if (c.utf8) {
            EXPECT_EQ(run.screen().cell(3, 27).character, 0xC9);
            EXPECT_EQ(run.screen().cell(4, 27).character, 0xBA);
            continue;
        }
        std::string top;
        for (int column = 27; column < 74; ++column)
            top += static_cast<char>(run.screen().cell(3, column).character);
        EXPECT_EQ(top, "+" + std::string(45, '=') + "+");
        EXPECT_EQ(run.screen().cell(4, 27).character, '|');
        for (unsigned char byte : run.output())
            ASSERT_LT(byte, 0x80) << "a byte outside ASCII";
    }
}

// Closing the terminal ends the run at once, also under nohup (SIGHUP
// ignored), where only the hung-up terminal itself can tell.
TEST(TerminalEndToEnd, ClosingTheTerminalEndsTheRunAtOnce) {
    for (const bool sighupIgnored : {false, true}) {
        Directory directory;
        PtyOptions options = optionsIn(directory);
        if (sighupIgnored)
            options.ignoredSignals = {SIGHUP};
        PtyRun run(options);
        ASSERT_TRUE(run.settle());
        const auto start = std::chrono::steady_clock::now();
        run.hangUp();
        ASSERT_TRUE(run.waitForExit(2000)) << "still running after the hang-up, SIGHUP ignored: " << sighupIgnored;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(run.exitCode(), 255);
    }
}

// Ending signals at any moment around a save: PEL.CFG is
// either the old file or the whole new one, never anything in between;
// exit code 0 and no "^C" with the new one (the signals came during the
// save, which went on), 255 and "^C" with the old one.
TEST(TerminalEndToEnd, SignalsDuringASaveLeaveTheOldFileOrTheNewOne) {
    const uint8_t oldValues[5] = {2, 14, 4, 15, 12}, newValues[5] = {3, 14, 4, 15, 12};
    const std::string oldFile = Scenarios::schemeFileBytes(oldValues);
    const std::string newFile = Scenarios::schemeFileBytes(newValues);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};
    int saved = 0, broken = 0;
    for (int round = 0; round < 30; ++round) {
        Directory directory;
        Scenarios::Scenario start;
        start.file = Scenarios::FileKind::Bytes;
        start.fileBytes = oldFile;
        Scenarios::writeStartFiles(start, directory.path);
        PtyRun run(optionsIn(directory));
        ASSERT_TRUE(run.settle());
        run.type("c");
        ASSERT_TRUE(run.settle());
        // A burst of signals from just before the S until well after it.
        const int delayMicroseconds = (round % 10) * 150;
        std::thread sender([&run, &signals, round, delayMicroseconds] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
            for (int i = 0; i < 20; ++i) {
                run.signal(signals[(round + i) % (sizeof signals / sizeof signals[0])]);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        run.type("S");
        sender.join();
        ASSERT_TRUE(run.waitForExit()) << "round " << round;
        std::string bytes;
        ASSERT_TRUE(Scenarios::readWholeFile(directory.path + "/PEL.CFG", bytes)) << "round " << round;
        EXPECT_TRUE(bytes == oldFile || bytes == newFile) << "round " << round << ": a damaged PEL.CFG";
        EXPECT_TRUE(run.exitCode() == 0 || run.exitCode() == 255) << "round " << round;
        EXPECT_EQ(run.exitCode() == 0, bytes == newFile) << "round " << round << ": the exit code does not match";
        // A break acted on shows as "^C"; one that came during the save, which
        // then succeeded, does not.
        EXPECT_EQ(run.output().find("^C") != std::string::npos, run.exitCode() == 255) << "round " << round;
        EXPECT_EQ(Scenarios::strayFiles(directory.path), "") << "round " << round << ": a temporary file left";
        (bytes == newFile ? saved : broken) += 1;
        expectModesRestored(run);
        EXPECT_TRUE(run.screen().cursorVisible());
    }
    std::printf("saves completed %d, ended by the signal first %d\n", saved, broken);
}

// The menu after c, as the next tests start from it.
struct MenuRun {
    Directory directory;
    PtyRun run;
    explicit MenuRun(PtyOptions options = PtyOptions()) : run(withDirectory(options, directory)) {
        EXPECT_TRUE(run.settle()) << run.dump();
        run.type("c");
        EXPECT_TRUE(run.settle()) << run.dump();
    }
    static PtyOptions withDirectory(PtyOptions options, const Directory& directory) {
        options.program = TerminalRun::program();
        options.directory = directory.path;
        return options;
    }
};

// The terminal hands the run back as it found it, the way Ctrl-Break ends it.
void expectEndedByBreak(PtyRun& run, const std::string& what) {
    ASSERT_TRUE(run.waitForExit()) << what << " did not end the run\n" << run.dump();
    EXPECT_EQ(run.exitCode(), 255) << what;
    EXPECT_NE(run.output().find("^C"), std::string::npos) << what;
    EXPECT_TRUE(run.screen().cursorVisible()) << what << ": cursor left hidden";
    expectModesRestored(run);
}

// The terminal's Ctrl-C and Ctrl-\ are its Ctrl-Break.
TEST(TerminalEndToEnd, CtrlCAndCtrlBackslashBreakTheRun) {
    for (const char* key : {"\x03", "\x1c"}) {
        MenuRun menu;
        menu.run.typeWithoutWaiting(key);
        expectEndedByBreak(menu.run, key[0] == 3 ? "Ctrl-C" : "Ctrl-\\");
        EXPECT_EQ(Scenarios::strayFiles(menu.directory.path), "");
    }
}

// Every signal that would end the process ends the run the Ctrl-Break way.
TEST(TerminalEndToEnd, EverySignalThatEndsAProcessHandsTheTerminalBack) {
    std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGRTMIN, SIGRTMAX};
    if (TerminalRun::underQemu()) {
        // qemu-user 7.2 keeps the host's signals 34 and 35 for itself and
        // never hands them to the program's handlers.
        const auto kept = [](int number) { return number == 34 || number == 35; };
        for (int number : signals)
            if (kept(number))
                std::printf("note: signal %d (%s) left out: qemu-user never delivers it to the program\n", number,
                            strsignal(number));
        signals.erase(std::remove_if(signals.begin(), signals.end(), kept), signals.end());
    }
    for (int number : signals) {
        MenuRun menu;
        menu.run.signal(number);
        expectEndedByBreak(menu.run, strsignal(number));
    }
}

// A fault cannot end the normal way: the terminal is handed back all the
// same, and the signal then ends the process as it does by default.
TEST(TerminalEndToEnd, AFaultSignalHandsTheTerminalBackAndStillEndsTheProcess) {
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        MenuRun menu;
        menu.run.signal(number);
        ASSERT_TRUE(menu.run.waitForExit()) << strsignal(number);
        EXPECT_EQ(menu.run.killedBy(), number) << strsignal(number);
        EXPECT_TRUE(menu.run.screen().cursorVisible()) << strsignal(number);
        EXPECT_EQ(menu.run.screen().cursorColumn(), 0) << strsignal(number) << ": the prompt below the screen";
        EXPECT_EQ(menu.run.screen().cursorRow(), 24) << strsignal(number) << ": the prompt below the screen";
        expectModesRestored(menu.run);
    }
}

// What shows: a blank cell's foreground does not, whatever the encoder sent.
Scenarios::Screen visible(Scenarios::Screen screen) {
    for (auto& row : screen.cells)
        for (Scenarios::Cell& cell : row)
            if (cell.character == ' ' || cell.character == 0)
                cell.attribute = static_cast<uint8_t>(cell.attribute & 0xF0);
    return screen;
}

// Ctrl-Z, or SIGTSTP from outside: the terminal handed back, the job
// stopped; fg: raw mode again and the whole screen drawn again over what
// the shell wrote meanwhile. SIGSTOP cannot be caught, so nothing is handed
// back then; but the shell puts its own modes back, and SIGCONT must undo
// that too.
TEST(TerminalEndToEnd, CtrlZSuspendsAndFgRepaintsTheWholeScreen) {
    enum Stop { CtrlZ, Tstp, Stop };
    for (const enum Stop how : {CtrlZ, Tstp, Stop}) {
        SCOPED_TRACE(how == CtrlZ ? "Ctrl-Z" : how == Tstp ? "kill -TSTP" : "kill -STOP");
        MenuRun menu;
        PtyRun& run = menu.run;
        const Scenarios::Screen before = screenOf(run, false);
        if (how == CtrlZ)
            run.typeWithoutWaiting("\x1a");
        else
            run.signal(how == Tstp ? SIGTSTP : SIGSTOP);
        ASSERT_TRUE(run.waitForStop()) << "not stopped\n" << run.dump();
        if (how == Stop) {
            EXPECT_EQ(run.stoppedBy(), SIGSTOP);
            run.setModes(run.modesBefore());   // as a shell does when its job stops
        } else {
            EXPECT_EQ(run.stoppedBy(), SIGTSTP);
            expectModesRestored(run);
            EXPECT_TRUE(run.screen().cursorVisible()) << "stopped with the cursor hidden";
        }

        const size_t stoppedAt = run.output().size();
        run.writeToTerminal("\x1b[0m\x1b[H\x1b[2J[1]+  Stopped   pelcfg\r\n$ fg\r\n");
        run.foreground();
        ASSERT_TRUE(run.settle()) << run.dump();
        // The shell may have turned bracketed paste off meanwhile (bash does at each command).
        EXPECT_NE(run.output().find("\x1b[?2004h", stoppedAt), std::string::npos) << "pastes not marked after fg";
        const struct termios now = run.modesNow();
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << "not in raw mode after fg";
        EXPECT_EQ(Scenarios::describeDifferences(visible(before), visible(screenOf(run, false))), "") << run.dump();
        EXPECT_FALSE(run.screen().cursorVisible()) << "the menu's hidden cursor shows after fg";

        run.type("c");   // keys work without Enter, unechoed
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(run.screen().cell(5, 28).attribute, 0x27) << "c after fg did not reach the program\n" << run.dump();
        run.signal(SIGTERM);
        expectEndedByBreak(run, "SIGTERM after fg");
    }
}

// Past the file size limit (ulimit -f 0) the save fails as a save fails,
// instead of the process being killed with the terminal raw.
TEST(TerminalEndToEnd, AFileSizeLimitIsAFailedSave) {
    PtyOptions options;
    options.fileSizeLimit = 0;
    options.stderrPath = "/dev/null";   // why it failed, kept off the screen (no file can hold it)
    MenuRun menu(options);
    menu.run.type("S");
    ASSERT_TRUE(menu.run.waitForExit()) << menu.run.dump();
    EXPECT_EQ(menu.run.exitCode(), 1) << "killed by " << menu.run.killedBy();
    std::string bottom;
    for (int column = 28; column < 48; ++column)
        bottom += static_cast<char>(menu.run.screen().cell(23, column).character);
    EXPECT_EQ(bottom, "Error saving PEL.CFG") << menu.run.dump();
    EXPECT_EQ(Scenarios::strayFiles(menu.directory.path), "") << "a temporary file left";
    EXPECT_TRUE(menu.run.screen().cursorVisible());
    expectModesRestored(menu.run);
}

// A terminal that stopped reading blocks the program's output; an ending
// signal still ends the run at once.
TEST(TerminalEndToEnd, ASignalEndsTheRunWhileTheTerminalTakesNoOutput) {
    MenuRun menu;
    PtyRun& run = menu.run;
    run.pauseReading(true);
    run.typeWithoutWaiting(std::string(20, 'c'));
    // Blocked: for 200 ms the program has written nothing more.
    unsigned long long written = 0;
    int stable = 0;
    for (int tries = 0; tries < 500 && stable < 10; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const unsigned long long now = run.bytesWritten();
        stable = now == written ? stable + 1 : 0;
        written = now;
    }
    ASSERT_EQ(stable, 10) << "the output never blocked";
    ASSERT_FALSE(run.exited());
    const auto start = std::chrono::steady_clock::now();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitForExit(3000)) << "SIGTERM did not end a run blocked in output";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(run.exitCode(), 255);
    run.pauseReading(false);
    // A terminal that takes nothing is sent nothing more: its modes go
    // back, but what it shows (pastes marked among it) stays as it was.
    TerminalRun::expectTermiosRestored(run, "");
}

// The terminfo entry is looked up where ncurses looks: TERMINFO, then
// TERMINFO_DIRS, then the usual folders. An entry of two colours found
// through either variable gives the monochrome message; unknown, the same
// name counts as a terminal with colours.
TEST(TerminalEndToEnd, TerminfoIsReadThroughTerminfoAndTerminfoDirs) {
    Directory entries;
    const std::string source = entries.path + "/pelmono.src";
    std::FILE* file = std::fopen(source.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("pelmono|a terminal with two colours,\n\tcols#80, lines#25, colors#2, pairs#2,\n"
               "\tclear=\\E[H\\E[J, cup=\\E[%i%p1%d;%p2%dH,\n",
               file);
    ASSERT_EQ(std::fclose(file), 0);
    const std::string compile = "tic -o '" + entries.path + "/db' '" + source + "' 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;

    for (const std::string variable : {"TERMINFO=", "TERMINFO_DIRS=/nonexistent:"}) {
        SCOPED_TRACE(variable);
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.term = "pelmono";
        options.environment = {variable + entries.path + "/db"};
        PtyRun run(options);
        ASSERT_TRUE(run.waitForExit()) << "still running\n" << run.dump();
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_NE(run.output().find("Monochrome adaptor fitted."), std::string::npos) << run.output();
    }

    Directory directory;
    PtyOptions options = optionsIn(directory);
    options.term = "pelmono";
    PtyRun run(options);
    ASSERT_TRUE(run.settle()) << run.dump();
    EXPECT_FALSE(run.exited()) << "pelmono was found without TERMINFO\n" << run.dump();
    run.signal(SIGTERM);
    expectEndedByBreak(run, "SIGTERM at the menu");
}

// No terminfo database at all, as in a container or on a rescue system:
// the folders the library searches hidden under empty ones in a mount
// namespace of the run's own. The name decides: dumb and vt100 have no
// colours, GNU screen no bce, xterm-256color the sixteen colours with bce.
TEST(TerminalEndToEnd, WithoutAnyTerminfoTheNameDecides) {
    Directory probe;
    if (std::system(("unshare -m mount -t tmpfs tmpfs '" + probe.path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no mount namespace can be made here (unshare -m)";
    const std::string hide =
        "for d in /etc/terminfo /lib/terminfo /usr/share/terminfo; do [ ! -d $d ] || mount -t tmpfs tmpfs $d || "
        "exit 1; done; exec \"$0\"";
    for (const char* term : {"dumb", "vt100", "screen", "xterm-256color"}) {
        SCOPED_TRACE(term);
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.term = term;
        options.program = "/usr/bin/unshare";
        options.arguments = {"-m", "sh", "-c", hide, TerminalRun::program()};
        PtyRun run(options);
        ASSERT_TRUE(run.settle()) << run.dump();
        if (std::strcmp(term, "dumb") == 0 || std::strcmp(term, "vt100") == 0) {
            ASSERT_TRUE(run.exited()) << "drawn in colour\n" << run.dump();
            EXPECT_EQ(run.exitCode(), 1);
            EXPECT_NE(run.output().find("Monochrome adaptor fitted."), std::string::npos) << run.output();
            continue;
        }
        ASSERT_FALSE(run.exited()) << run.dump();
        EXPECT_EQ(run.screen().cell(3, 50).character, 0xCD) << run.dump();
        EXPECT_EQ(run.output().find("38;5;"), std::string::npos) << "terminfo's 256 colours: the database was read";
        if (std::strcmp(term, "screen") == 0) {
            EXPECT_EQ(EraseCheck::erasesInColour(run.output(), false, false), "");
        }
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit());
    }
}

// Raw mode is set only once every handler is in and terminfo has been read:
// a signal while terminfo is read (here: an entry that never comes, a FIFO)
// finds the terminal untouched and a handler to end the run.
TEST(TerminalEndToEnd, TheTerminalIsUntouchedUntilTerminfoIsReadAndHandlersAreIn) {
    Directory entries;
    ASSERT_EQ(mkdir((entries.path + "/x").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((entries.path + "/x/xslow").c_str(), 0644), 0);
    PtyOptions options;
    options.term = "xslow";
    options.environment = {"TERMINFO=" + entries.path};
    Directory directory;
    options.program = TerminalRun::program();
    options.directory = directory.path;
    PtyRun run(options);
    // Blocked opening the entry: seen in openat() five times running.
    int seen = 0;
    for (int tries = 0; tries < 500 && seen < 5; ++tries) {
        seen = run.systemCall() == SYS_openat ? seen + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(seen, 5) << "never blocked opening the terminfo entry";
    ASSERT_FALSE(run.exited());
    expectModesRestored(run);
    EXPECT_EQ(run.output(), "");
    run.signal(SIGTERM);
    expectEndedByBreak(run, "SIGTERM while terminfo is read");
}

}  // namespace
