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
#include <map>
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

// The colours a run starts from, and c on from them; and PEL.CFG in the
// folder with the first, its bytes.
const uint8_t oldColours[5] = {2, 14, 4, 15, 12}, oldColoursAfterC[5] = {3, 14, 4, 15, 12};

std::string writeOldFile(const std::string& folder) {
    Scenario start;
    start.file = Scenarios::FileKind::Bytes;
    start.fileBytes = Scenarios::schemeFileBytes(oldColours);
    Scenarios::writeStartFiles(start, folder);
    return start.fileBytes;
}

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

const char reasonStart[] = "pelcfg: cannot save PEL.CFG: ";

void runScenario(const Scenario& s) {
    Directory directory, elsewhere;
    Scenarios::writeStartFiles(s, directory.path);
    PtyOptions options = optionsIn(directory);
    options.stderrPath = elsewhere.path + "/stderr";   // a failed save's reason goes there
    bool drawn = false;
    const std::unique_ptr<PtyRun> started = startDrawn(options, drawn);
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
    // the screen, before it ends; the line goes with the key.
    const Scenarios::Screen& expected = s.screen;
    if (s.exitCode == 1) {
        ASSERT_TRUE(run.settle()) << run.dump();
        ASSERT_FALSE(run.exited()) << "a failed save in a console of its own did not wait\n" << run.dump();
        EXPECT_EQ(row(run, 24, static_cast<int>(std::strlen(holdLine))), holdLine) << run.dump();
        run.type("x");
    }
    if (!ScenarioIo::endsAsTheTableSays(run, s))
        return;
    std::string err;
    ASSERT_TRUE(Scenarios::readWholeFile(options.stderrPath, err));
    if (s.exitCode == 1) {
        EXPECT_EQ(err.rfind(reasonStart, 0), 0u) << err;
        EXPECT_EQ(err.find("\r\n"), err.size() - 2) << "one line: " << err;
    } else {
        EXPECT_EQ(err, "");
    }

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
        // The shell's prompt comes on a line of its own below the notice.
        int noticeEnd = 0;
        for (int line = 0; line < 20; ++line)
            if (row(run, line, 60) != std::string(60, ' '))
                noticeEnd = line + 1;
        EXPECT_EQ(run.screen().cursorRow(), noticeEnd) << run.dump();
        EXPECT_EQ(run.screen().cursorColumn(), 0) << run.dump();
    }
}

// Started from cmd, pelcfg.exe shares its console with the shell, which
// stays open after it: a failed save ends at once, as from a Unix shell
// (the table above) it waits for a key. A 24-row window puts the line on
// row 23, which the program leaves empty. Ctrl-C at the wait ends it as a
// key does: the save failed all the same. Then why, on standard error,
// here the console: on the row below the screen, which moves up one row
// for it, the cursor on the row below that.
TEST(WineConsole, AFailedSaveWaitsForAKeyOnlyInAConsoleOfItsOwnAndSaysWhy) {
    struct Case {
        const char* label;
        bool fromCmd;
        int rows;
        int holdRow;   // 0-based; -1: no wait
        const char* answer;
    };
    const Case cases[] = {
        {"console of its own, 25 rows", false, 25, 24, "x"},
        {"console of its own, 24 rows", false, 24, 22, "x"},
        {"console of its own, Ctrl-C at the wait", false, 25, 24, ctrlC},
        {"from cmd /c", true, 25, -1, ""},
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
        if (c.holdRow < 0) {
            ASSERT_TRUE(run.waitForExit()) << "waited for a key\n" << run.dump();
        } else {
            ASSERT_FALSE(run.exited()) << run.dump();
            EXPECT_EQ(row(run, 23, 48).substr(28), "Error saving PEL.CFG") << run.dump();
            EXPECT_EQ(row(run, c.holdRow, 35), holdLine) << run.dump();
            run.typeWithoutWaiting(c.answer);
            ASSERT_TRUE(run.waitForExit()) << "the answer did not end the wait\n" << run.dump();
        }
        EXPECT_EQ(run.exitCode(), 1);
        const int last = c.rows - 1;
        EXPECT_EQ(row(run, last - 2, 48).substr(28), "Error saving PEL.CFG") << run.dump();
        const std::string reason = std::string(reasonStart) + "it is a folder";
        EXPECT_EQ(row(run, last - 1), reason + std::string(80 - reason.size(), ' ')) << run.dump();
        EXPECT_EQ(row(run, last), std::string(80, ' ')) << run.dump();
        EXPECT_EQ(run.screen().cursorRow(), last);
        EXPECT_EQ(run.screen().cursorColumn(), 0);
    }
}

// Two instances in one folder with no PEL.CFG yet, S typed into both at
// once: while one's new file takes the name, Windows refuses the other's
// rename for a moment (Wine: access denied). Both saves succeed, and
// PEL.CFG is one of the two, whole. Rounds, as the moment is short: the
// build without the retries failed in 4 to 9 of 10.
TEST(WineConsole, TwoFirstSavesAtOnceBothSucceed) {
    Directory directory;
    for (int round = 1; round <= 4 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        unlink((directory.path + "/PEL.CFG").c_str());
        std::unique_ptr<PtyRun> runs[2];
        std::string contents[2];
        for (int n = 0; n < 2; ++n) {
            bool drawn = false;
            runs[n] = startDrawn(optionsIn(directory), drawn);
            ASSERT_TRUE(drawn) << runs[n]->dump();
            // Each its own colours: c steps the main background n + 1 times.
            const uint8_t colours[5] = {uint8_t(n + 1), 7, 1, 7, 15};
            contents[n] = Scenarios::schemeFileBytes(colours);
            runs[n]->type(std::string(size_t(n + 1), 'c'));
        }
        for (const auto& run : runs)
            ASSERT_TRUE(run->settle()) << run->dump();
        for (const auto& run : runs)
            run->typeWithoutWaiting("S");
        for (const auto& run : runs) {
            ASSERT_TRUE(run->settle()) << run->dump();
            if (!run->exited()) {
                ADD_FAILURE() << "a failed save waits for a key\n" << run->dump();
                run->type("x");
            }
            ASSERT_TRUE(run->waitForExit()) << run->dump();
            EXPECT_EQ(run->exitCode(), 0);
        }
        std::string saved;
        ASSERT_TRUE(Scenarios::readWholeFile(directory.path + "/PEL.CFG", saved));
        EXPECT_TRUE(saved == contents[0] || saved == contents[1]) << saved;
        EXPECT_EQ(Scenarios::strayFiles(directory.path), "");
    }
}

// A game folder whose Windows path (Z:\ and the Unix path) is 255
// characters long: PEL.CFG there is read and saved, its temporary file
// beside it, though the whole names pass MAX_PATH.
TEST(WineConsole, AFolderOf255CharactersIsReadAndSaved) {
    Directory directory;
    std::string folder = directory.path;
    const size_t length = 255 - 2;   // "Z:" before the Unix path
    if (folder.size() + 2 > length)
        GTEST_SKIP() << "the temporary folder's path is too long already: " << folder;
    while (folder.size() < length) {
        const size_t part = std::min<size_t>(60, length - folder.size() - 1);
        if (part == 0)
            break;
        folder += "/" + std::string(part, 'g');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    }
    ASSERT_EQ(folder.size(), length);
    writeOldFile(folder);
    PtyOptions options = optionsIn(directory);
    options.directory = folder;
    bool drawn = false;
    const std::unique_ptr<PtyRun> started = startDrawn(options, drawn);
    PtyRun& run = *started;
    ASSERT_TRUE(drawn) << run.dump();
    run.type("c");
    ASSERT_TRUE(run.settle()) << run.dump();
    run.type("S");
    ASSERT_TRUE(run.waitForExit()) << run.dump();
    EXPECT_EQ(run.exitCode(), 0) << run.dump();
    std::string saved;
    ASSERT_TRUE(Scenarios::readWholeFile(folder + "/PEL.CFG", saved));
    EXPECT_EQ(saved, Scenarios::schemeFileBytes(oldColoursAfterC));
    EXPECT_EQ(Scenarios::strayFiles(folder), "");
}

// Ctrl-C in the middle of changes: nothing saved, the console handed back.
TEST(WineConsole, CtrlCEndsTheRunWith255AndSavesNothing) {
    Directory directory;
    const std::string before = writeOldFile(directory.path);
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
    EXPECT_EQ(after, before);
    EXPECT_EQ(Scenarios::strayFiles(directory.path), "");
}

// What console_driver.exe reported of its console after the steps.
struct ConsoleReport {
    std::string text;   // the whole report, for failure messages
    std::string failed;
    int exitCode = -1, pending = -1;
    int windowTop = -1, windowBottom = -1, cursorColumn = -1, cursorRow = -1;
    std::map<int, std::string> rows;   // the rows that are not blank

    std::string row(int number) const {
        const auto found = rows.find(number);
        return found == rows.end() ? "" : found->second;
    }
    // The rows that hold the text.
    std::vector<int> rowsWith(const std::string& part) const {
        std::vector<int> found;
        for (const auto& row : rows)
            if (row.second.find(part) != std::string::npos)
                found.push_back(row.first);
        return found;
    }
};

ConsoleReport parseReport(const std::string& text) {
    ConsoleReport report;
    report.text = text;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        int number = 0, left = 0, right = 0;
        if (line.rfind("failed: ", 0) == 0)
            report.failed = line.substr(8);
        else if (std::sscanf(line.c_str(), "exit %d", &number) == 1)
            report.exitCode = number;
        else if (std::sscanf(line.c_str(), "pending %d", &number) == 1)
            report.pending = number;
        else if (std::sscanf(line.c_str(), "window %d %d %d %d", &left, &report.windowTop, &right, &report.windowBottom) == 4)
            continue;
        else if (std::sscanf(line.c_str(), "cursor %d %d", &report.cursorColumn, &report.cursorRow) == 2)
            continue;
        else if (std::sscanf(line.c_str(), "row %d: ", &number) == 1)
            report.rows[number] = line.substr(line.find(": ") + 2);
    }
    return report;
}

const std::string startPelcfg = std::string("start:Z:") + PELCFG_EXE;

// console_driver.exe in a console of its own (Wine's, on a pty), its steps
// done in the folder; made again where Wine's console never came up.
ConsoleReport driveConsole(const Directory& directory, const std::vector<std::string>& steps) {
    const Directory elsewhere;
    const std::string reportPath = elsewhere.path + "/report.txt";
    PtyOptions options = optionsIn(directory);
    options.arguments = {PELCFG_CONSOLE_DRIVER, "Z:" + reportPath};
    options.arguments.insert(options.arguments.end(), steps.begin(), steps.end());
    for (int start = 1; start <= 3; ++start) {
        PtyRun run(options);
        if (!run.waitForExit(60000)) {
            ADD_FAILURE() << "console_driver.exe did not end\n" << run.dump();
            return {};
        }
        std::string text;
        if (Scenarios::readWholeFile(reportPath, text))
            return parseReport(text);
        if (run.exitCode() != 3) {
            ADD_FAILURE() << "no report, exit code " << run.exitCode() << "\n" << run.dump();
            return {};
        }
        std::fprintf(stderr, "Wine's console did not come up for console_driver.exe: start %d of 3\n", start + 1);
    }
    ADD_FAILURE() << "Wine's console never came up";
    return {};
}

// The mouse wheel during a run: 60 lines of earlier output in a buffer of
// 100 rows, the window over rows 36-60 at the start; then moved to the top
// of the buffer while the program waits. The event after it makes the
// program look at the window at once, as it otherwise does within a
// quarter of a second.
TEST(WineConsole, AScrolledWindowKeepsTheHistoryAndThePromptComesBelowTheScreen) {
    Directory directory;
    const ConsoleReport report =
        driveConsole(directory, {"buffer:100", "lines:60", startPelcfg, "shows:36:BRASS PELICAN config", "scroll:0",
                                 "resized", "keys:c", "keys:\\e", "shows:59:Still quit? (y/N)", "keys:y", "exit",
                                 "prompt:C:\\GAME>", "dump"});
    ASSERT_EQ(report.failed, "") << report.text;
    EXPECT_EQ(report.exitCode, 0);
    for (int row = 0; row < 36; ++row)
        EXPECT_EQ(report.row(row), "line " + std::to_string(row + 1)) << report.text;
    // One screen, where the window stood at the start, and nothing of it
    // anywhere else; the prompt on the row below it, in view.
    EXPECT_EQ(report.rowsWith("line "), [] {
        std::vector<int> rows;
        for (int row = 0; row < 36; ++row)
            rows.push_back(row);
        return rows;
    }()) << report.text;
    EXPECT_EQ(report.rowsWith("BRASS PELICAN config"), std::vector<int>{36}) << report.text;
    EXPECT_EQ(report.rowsWith("Choose letter to cycle"), std::vector<int>{40}) << report.text;
    EXPECT_EQ(report.rowsWith("ESC."), std::vector<int>{}) << "the answered prompt's row is cleared\n" << report.text;
    EXPECT_EQ(report.rows.rbegin()->first, 60) << report.text;
    EXPECT_EQ(report.row(60), "C:\\GAME>");
    EXPECT_EQ(report.cursorRow, 60);
    EXPECT_EQ(report.windowTop, 36);
    EXPECT_EQ(report.windowBottom, 60);
}

// A paste of keys, as a console gives it: a save, then lines for the shell,
// far more events than the program reads at once. After the run cmd reads
// the console: it must find nothing of the paste to run.
TEST(WineConsole, NothingOfAPasteAfterTheKeyThatEndsTheRunReachesTheShell) {
    Directory directory;
    std::string paste = "keys:cS\\r";
    for (int line = 0; line < 20; ++line)
        paste += "echo pasted>>LEAK.TXT\\r";
    const ConsoleReport report = driveConsole(
        directory, {startPelcfg, "shows:0:BRASS PELICAN config", paste, "exit", "pending", "keys:exit\\r", "cmd", "dump"});
    ASSERT_EQ(report.failed, "") << report.text;
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(report.pending, 0);
    std::string leaked;
    EXPECT_FALSE(Scenarios::readWholeFile(directory.path + "/LEAK.TXT", leaked)) << "cmd ran the paste:\n" << report.text;
    std::string saved;
    ASSERT_TRUE(Scenarios::readWholeFile(directory.path + "/PEL.CFG", saved));
    const uint8_t afterC[5] = {1, 7, 1, 7, 15};
    EXPECT_EQ(saved, Scenarios::schemeFileBytes(afterC));
}

// Ctrl-C while a save is under way: a program (here the driver) holds
// PEL.CFG open, so that Windows refuses the renames over it and the save
// waits between its tries. Let go, the save goes through and the run ends
// as after S, no "^C"; held to the end, the save fails, its display shows,
// and then the break ends the run with "^C" and exit code 255. The file is
// the old one or the new one, whole, and no temporary file stays.
TEST(WineConsole, CtrlCDuringASaveLetsTheSaveEnd) {
    for (bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "PEL.CFG let go" : "PEL.CFG held to the end");
        Directory directory;
        const std::string before = writeOldFile(directory.path);
        std::vector<std::string> steps = {"hold:PEL.CFG", startPelcfg, "shows:0:BRASS PELICAN config", "keys:cS",
                                          "file:PEL*.TMP", "ctrl-c"};
        if (letGo)
            steps.push_back("release");
        steps.insert(steps.end(), {"exit", "dump"});
        const ConsoleReport report = driveConsole(directory, steps);
        ASSERT_EQ(report.failed, "") << report.text;
        std::string saved;
        ASSERT_TRUE(Scenarios::readWholeFile(directory.path + "/PEL.CFG", saved));
        if (letGo) {
            EXPECT_EQ(report.exitCode, 0);
            EXPECT_EQ(saved, Scenarios::schemeFileBytes(oldColoursAfterC));
            EXPECT_EQ(report.rowsWith("^C"), std::vector<int>{}) << report.text;
        } else {
            EXPECT_EQ(report.exitCode, 255);
            EXPECT_EQ(saved, before);
            // The reason below the screen moved it up one row.
            EXPECT_EQ(report.rowsWith("Error saving PEL.CFG^C"), std::vector<int>{22}) << report.text;
            EXPECT_EQ(report.row(23).rfind(reasonStart, 0), 0u) << report.text;
        }
        EXPECT_EQ(Scenarios::strayFiles(directory.path), "");
    }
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
    environment.push_back("LC_ALL=C.UTF-8");   // the arguments' characters for Wine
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
        // As typed, in UTF-8 where standard error is no console.
        {{"--\u03a9\u03c0"}, 2, "", "pelcfg: unexpected argument \"--\u03a9\u03c0\" (pelcfg --help tells what it takes)\r\n"},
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
    // In a console, in the console's characters.
    Directory directory;
    PtyOptions options = optionsIn(directory);
    options.arguments = {PELCFG_EXE, "--\u03a9\u03c0"};
    PtyRun run(options);
    ASSERT_TRUE(run.waitForExit(startMs)) << run.dump();
    EXPECT_EQ(run.exitCode(), 2);
    const std::string shown = "pelcfg: unexpected argument \"--\xEA\xE3\"";
    EXPECT_EQ(row(run, 0, static_cast<int>(shown.size())), shown) << run.dump();

    // The help names every key and exit code the program has.
    const std::string help = runDetached({"--help"}).out;
    for (const char* word : {" A ", " B ", " C ", " D ", " E ", " L ", " S ", "ESC", "PEL.CFG", " 0 ", " 1 ", "2 a wrong command line", "255"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
