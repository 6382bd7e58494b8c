// SPDX-License-Identifier: MIT
// The real build/pelcfg.exe under Wine in a pseudo-terminal, read back
// through libvterm: the shared scenarios with keys typed as a user types
// them, and what only a console has (Ctrl-C, no console at all, a window
// too small, the command line).
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/scenario_io.h"
#include "tests/support/scenario.h"

namespace {

using Scenarios::Scenario;
using ScenarioIo::keyBytes;
using ScenarioIo::screenOf;

const char ctrlC[] = "\x03";

struct Directory {
    std::string path = Scenarios::makeTemporaryDirectory();
    ~Directory() { Scenarios::removeDirectory(path); }
};

// The prefix is made once for the whole test run (see CMakeLists.txt).
// Wine keeps caches under HOME: not in the program's folder.
std::vector<std::string> wineEnvironment() {
    return {"WINEPREFIX=" PELCFG_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
            "HOME=" PELCFG_WINE_PREFIX "/home"};
}

PtyOptions optionsIn(const Directory& directory) {
    PtyOptions options;
    options.program = PELCFG_WINE;
    options.arguments = {PELCFG_EXE};
    options.environment = wineEnvironment();
    options.directory = directory.path;
    options.waitSign = WaitSign::SessionAsleep;
    options.watchedCommands = {"wineserver", "wineserver64"};
    options.terminalReader = "conhost.exe";
    return options;
}

// Wine's first start in a prefix takes seconds, and more on a busy machine.
constexpr int startMs = 30000;

// While Wine starts the program, its processes can all rest for a moment
// before the program has drawn anything: the start counts only once there
// is something on the screen.
bool settleDrawn(PtyRun& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!run.settle(startMs))
            return false;
        if (run.exited())
            return true;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                if (run.screen().cell(row, column, true).character != ' ')
                    return true;
    }
    return false;
}

// Wine starts the console that reads the terminal for the program without
// waiting for it to come up, and once in a while on a busy machine it never
// does: pelcfg.exe then finds no console and ends at once with exit code 1,
// its one line on standard error lost with that console. Nothing has
// reached the terminal then, which no run of the program itself leaves
// (every other end draws the screen first): such a start is Wine's, and is
// made again, saying so.
std::unique_ptr<PtyRun> startDrawn(const PtyOptions& options, bool& drawn) {
    constexpr int starts = 3;
    for (int start = 1;; ++start) {
        auto run = std::make_unique<PtyRun>(options);
        drawn = settleDrawn(*run);
        const bool consoleNeverCame = drawn && run->exited() && run->exitCode() == 1 && run->output().empty();
        if (!consoleNeverCame || start == starts)
            return run;
        std::fprintf(stderr, "Wine's console did not come up (exit code 1, nothing on the terminal): start %d of %d\n",
                     start + 1, starts);
    }
}

// Wine 8's console, drawing its cells on a terminal, turns the foreground to
// light grey with SGR 0 and sends no background after it: a light grey
// cell after another colour on the same background shows on the default
// background. Those cells' backgrounds are taken as meant when they read
// as black; their characters and every other cell are compared exactly.
Scenarios::Screen asWineShows(const Scenarios::Screen& expected, Scenarios::Screen shown) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const uint8_t meant = expected.cells[row][column].attribute;
            uint8_t& got = shown.cells[row][column].attribute;
            if ((meant & 0x0F) == 0x07 && (meant & 0xF0) != 0 && got == 0x07)
                got = meant;
        }
    return shown;
}

std::string row(const PtyRun& run, int number, int width = 80) {
    std::string text;
    for (int column = 0; column < width; ++column)
        text += static_cast<char>(run.screen().cell(number, column, true).character);
    return text;
}

const char holdLine[] = "Press any key to close this window.";

void runScenario(const Scenario& s) {
    Directory directory;
    Scenarios::writeStartFiles(s, directory.path);
    bool drawn = false;
    const std::unique_ptr<PtyRun> started = startDrawn(optionsIn(directory), drawn);
    PtyRun& run = *started;
    ASSERT_TRUE(drawn) << "no key wait at the start\n" << run.dump();
    for (const Scenarios::Key& key : s.keys) {
        if (run.exited())
            break;   // the keys after the end are never typed
        // A pty has no Break key; in the console Ctrl-C is the same.
        run.type(key.kind == Scenarios::Key::Break ? ctrlC : keyBytes(key));
        ASSERT_TRUE(run.settle()) << "after " << Scenarios::keyName(key) << "\n" << run.dump();
    }

    // Wine gives a program started from a Unix shell a console of its own,
    // as Explorer does: a failed save then waits for a key, saying so below
    // the screen, before it ends.
    Scenarios::Screen expected = s.screen;
    if (s.exitCode == 1) {
        ASSERT_TRUE(run.settle()) << run.dump();
        ASSERT_FALSE(run.exited()) << "a failed save in a console of its own did not wait\n" << run.dump();
        EXPECT_EQ(row(run, 24, static_cast<int>(std::strlen(holdLine))), holdLine) << run.dump();
        for (int column = 0; holdLine[column] != '\0'; ++column)
            expected.cells[24][column].character = static_cast<uint8_t>(holdLine[column]);
        run.type("x");
    }
    if (!ScenarioIo::endsAsTheTableSays(run, s))
        return;

    // Wine shows attribute 0x07 in the terminal's default colours.
    const Scenarios::Screen shown = screenOf(run, true, nullptr, true);
    EXPECT_EQ(Scenarios::describeDifferences(expected, asWineShows(expected, shown)), "") << run.dump();
    const bool cursorShown = run.exited() || s.cursorVisible;
    EXPECT_EQ(run.screen().cursorVisible(), cursorShown) << "exited: " << run.exited();
    if (cursorShown) {
        // After the end of a run on the full screen: below row 24, for the prompt.
        const bool below = run.exited() && (s.equipment & 0x30) != 0x30;
        EXPECT_EQ(run.screen().cursorColumn() + 1, below ? 1 : s.cursorColumn);
        EXPECT_EQ(run.screen().cursorRow() + 1, below ? 25 : s.cursorRow);
    }
    EXPECT_EQ(Scenarios::checkSavedFile(s, directory.path), "");

    if (!run.exited()) {
        run.type(ctrlC);
        ASSERT_TRUE(run.waitForExit()) << "Ctrl-C did not end the run\n" << run.dump();
        EXPECT_EQ(run.exitCode(), 255);
        EXPECT_TRUE(run.screen().cursorVisible()) << "cursor left hidden";
    }
    EXPECT_EQ(Scenarios::strayFiles(directory.path), "") << "left behind";
}

class WineScenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(WineScenarios, RunAsInTheTable) { runScenario(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, WineScenarios, ::testing::ValuesIn(Scenarios::scenariosFor("windows")),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return Scenarios::testName(info.param.name);
                         });


// The notice names the ways out, which work there as in the terminal
// build: ESC (no colour changed) and Ctrl-C; other keys are dropped.
TEST(WineConsole, ATooSmallWindowShowsANoticeAndDropsKeysButItsWaysOut) {
    const std::string lines[] = {"Please make the terminal at least 80x24 (it is 60x20).",
                                 "ESC quits if no colour was changed; Ctrl-C quits without", "saving."};
    for (const char* wayOut : {ctrlC, "\x1b"}) {
        SCOPED_TRACE(wayOut[0] == 3 ? "Ctrl-C" : "ESC");
        Directory directory;
        PtyOptions options = optionsIn(directory);
        options.rows = 20;
        options.columns = 60;
        bool drawn = false;
        const std::unique_ptr<PtyRun> started = startDrawn(options, drawn);
        PtyRun& run = *started;
        ASSERT_TRUE(drawn) << run.dump();
        for (int line = 0; line < 20; ++line) {
            const std::string text = line < 3 ? lines[line] : "";
            EXPECT_EQ(row(run, line, 60), text + std::string(60 - text.size(), ' ')) << "row " << line + 1 << "\n"
                                                                                   << run.dump();
        }
        run.type("cS");   // would change and save colours nobody can see
        ASSERT_TRUE(settleDrawn(run)) << run.dump();
        EXPECT_FALSE(run.exited()) << run.dump();
        std::string saved;
        EXPECT_FALSE(Scenarios::readWholeFile(directory.path + "/PEL.CFG", saved)) << "saved unseen";
        run.type(wayOut);
        ASSERT_TRUE(run.waitForExit()) << run.dump();
        EXPECT_EQ(run.exitCode(), wayOut[0] == 3 ? 255 : 0);
    }
}

// Started from cmd, pelcfg.exe shares its console with the shell, which
// stays open after it: a failed save ends at once, as from a Unix shell
// (the table above) it waits for a key. A 24-row window puts the line on
// row 23, which the program leaves empty.
TEST(WineConsole, AFailedSaveWaitsForAKeyOnlyInAConsoleOfItsOwn) {
    struct Case {
        const char* label;
        bool fromCmd;
        int rows;
        int holdRow;   // 0-based; -1: no wait
    };
    const Case cases[] = {
        {"console of its own, 25 rows", false, 25, 24},
        {"console of its own, 24 rows", false, 24, 22},
        {"from cmd /c", true, 25, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Directory directory;
        ASSERT_EQ(mkdir((directory.path + "/PEL.CFG").c_str(), 0755), 0);   // no save over a folder
        PtyOptions options = optionsIn(directory);
        options.rows = c.rows;
        if (c.fromCmd)
            options.arguments = {"cmd", "/c", std::string("Z:") + PELCFG_EXE};
        bool drawn = false;
        const std::unique_ptr<PtyRun> started = startDrawn(options, drawn);
        PtyRun& run = *started;
        ASSERT_TRUE(drawn) << run.dump();
        run.type("S");
        ASSERT_TRUE(run.settle()) << run.dump();
        EXPECT_EQ(row(run, 23, 48).substr(28), "Error saving PEL.CFG") << run.dump();
        if (c.holdRow < 0) {
            ASSERT_TRUE(run.waitForExit()) << "waited for a key\n" << run.dump();
            EXPECT_EQ(row(run, 24), std::string(80, ' ')) << run.dump();
        } else {
            ASSERT_FALSE(run.exited()) << run.dump();
            EXPECT_EQ(row(run, c.holdRow, 35), holdLine) << run.dump();
            run.type("x");
            ASSERT_TRUE(run.waitForExit()) << "a key did not end the wait\n" << run.dump();
        }
        EXPECT_EQ(run.exitCode(), 1);
    }
}

// Ctrl-C in the middle of changes: nothing saved, the console handed back.
TEST(WineConsole, CtrlCEndsTheRunWith255AndSavesNothing) {
    Directory directory;
    const uint8_t before[5] = {2, 14, 4, 15, 12};
    Scenario start;
    start.file = Scenarios::FileKind::Bytes;
    start.fileBytes = Scenarios::schemeFileBytes(before);
    Scenarios::writeStartFiles(start, directory.path);
    bool drawn = false;
    const std::unique_ptr<PtyRun> started = startDrawn(optionsIn(directory), drawn);
    PtyRun& run = *started;
    ASSERT_TRUE(drawn) << run.dump();
    run.type("c");
    ASSERT_TRUE(run.settle());
    run.type(ctrlC);
    ASSERT_TRUE(run.waitForExit()) << run.dump();
    EXPECT_EQ(run.exitCode(), 255);
    EXPECT_TRUE(run.screen().cursorVisible());
    std::string after;
    ASSERT_TRUE(Scenarios::readWholeFile(directory.path + "/PEL.CFG", after));
    EXPECT_EQ(after, start.fileBytes);
    EXPECT_EQ(Scenarios::strayFiles(directory.path), "");
}

struct Finished {
    int exitCode = -1;
    std::string out, err;
};

// pelcfg.exe with the arguments, its standard streams all pipes or
// /dev/null, in a session without a terminal: no console at all.
Finished runDetached(const std::vector<std::string>& arguments) {
    Directory directory;
    std::vector<std::string> environment = wineEnvironment();
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (chdir(directory.path.c_str()) != 0)
            _exit(126);
        for (std::string& entry : environment)
            putenv(&entry[0]);
        std::vector<const char*> argv = {PELCFG_WINE, PELCFG_EXE};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        execv(PELCFG_WINE, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Finished finished;
    // Read until the program has ended and its streams are quiet: a Wine
    // process it started may keep the pipes open after it, so the end of
    // the streams does not come when the program ends.
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        const int ready = poll(fds, 2, 50);
        bool took = false;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[512];
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                (i == 0 ? finished.out : finished.err).append(buffer, static_cast<size_t>(count));
                took = true;
            } else {
                fds[i].fd = -1;
            }
        }
        if (!ended)
            ended = waitpid(child, &status, WNOHANG) == child;
        const bool bothClosed = (ready > 0 && !took && (fds[0].revents & POLLHUP) && (fds[1].revents & POLLHUP));
        if ((ended && !took) || bothClosed)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "pelcfg.exe did not end within 30 s";
            kill(child, SIGKILL);
            break;
        }
    }
    close(out[0]);
    close(err[0]);
    if (!ended)
        waitpid(child, &status, 0);
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_EQ(Scenarios::strayFiles(directory.path), "");
    return finished;
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

TEST(WineConsole, WithoutAConsoleSaysSoOnOneLineAndEndsWithCode1) {
    const Finished run = runDetached({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find("pelcfg: no console to run in"), 0u) << run.err;
}

TEST(WineConsole, CommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* outStart;   // "" : nothing on standard output
        const char* errStart;
    };
    const Case cases[] = {
        {{"--version"}, 0, "pelcfg " PELCFG_VERSION "\r\nCopyright (C) 2026 the pelcfg authors\r\n", ""},
        {{"--help"}, 0, "Usage: pelcfg [--help | --version]\r\n", ""},
        {{"/?"}, 0, "Usage: pelcfg [--help | --version]\r\n", ""},
        {{"--colour"}, 2, "", "pelcfg: unexpected argument \"--colour\" (pelcfg --help tells what it takes)\r\n"},
        {{"--help", "x"}, 2, "", "pelcfg: unexpected argument \"x\" (pelcfg --help tells what it takes)\r\n"},
        {{"x", "--help"}, 2, "", "pelcfg: unexpected argument \"x\" (pelcfg --help tells what it takes)\r\n"},
    };
    for (const Case& c : cases) {
        const Finished run = runDetached(c.arguments);
        const std::string label = c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        EXPECT_EQ(run.exitCode, c.exitCode) << label;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << label << ": " << run.out;
        EXPECT_EQ(run.err, c.errStart) << label;
        if (*c.outStart == '\0') {
            EXPECT_EQ(run.out, "") << label;
        }
    }
    // The help names every key and exit code the program has.
    const std::string help = runDetached({"--help"}).out;
    for (const char* word : {" A ", " B ", " C ", " D ", " E ", " L ", " S ", "ESC", "PEL.CFG", " 0 ", " 1 ", "2 a wrong command line", "255"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
