// The real build/pelcfg in a pseudo-terminal read back through libvterm:
// the shared scenarios with keys typed as a user types them, and what only
// a terminal has (no terminal at all, the monochrome terminfo entry, signals,
// a window too small, a locale without UTF-8, the modes handed back).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/e2e/pty_run.h"
#include "tests/support/scenario.h"

namespace {

using Scenarios::Scenario;

// How a terminal sends each extended key of the table (xterm's defaults).
std::string keyBytes(const Scenarios::Key& key) {
    if (key.kind == Scenarios::Key::Character)
        return std::string(1, static_cast<char>(key.code));
    switch (key.code) {
    case 72: return "\x1b[A";
    case 80: return "\x1b[B";
    case 77: return "\x1b[C";
    case 75: return "\x1b[D";
    case 71: return "\x1b[H";
    case 79: return "\x1b[F";
    case 73: return "\x1b[5~";
    case 81: return "\x1b[6~";
    case 82: return "\x1b[2~";
    case 83: return "\x1b[3~";
    case 59: return "\x1bOP";
    case 60: return "\x1bOQ";
    case 61: return "\x1bOR";
    case 62: return "\x1bOS";
    case 63: return "\x1b[15~";
    case 64: return "\x1b[17~";
    case 65: return "\x1b[18~";
    case 66: return "\x1b[19~";
    case 67: return "\x1b[20~";
    case 68: return "\x1b[21~";
    case 133: return "\x1b[23~";
    case 134: return "\x1b[24~";
    default:
        ADD_FAILURE() << "no terminal sequence for scan code " << int(key.code);
        return "";
    }
}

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

// libvterm's cells as PC cells; any cell with no PC equivalent fails. A
// blank shows only its background: where `meant` has a blank on the same
// one, its foreground and blink are taken as seen.
Scenarios::Screen screenOf(const PtyRun& run, bool lineMode, const Scenarios::Screen* meant = nullptr) {
    Scenarios::Screen screen;
    int problems = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const VtermScreen::Cell cell = run.screen().cell(row, column, lineMode);
            if (!cell.problem.empty() && ++problems <= 5)
                ADD_FAILURE() << "cell " << column + 1 << "," << row + 1 << ":" << cell.problem;
            const Scenarios::Cell seen{cell.character, cell.attribute};
            screen.cells[row][column] = meant && seen.looksLike(meant->cells[row][column]) ? meant->cells[row][column] : seen;
        }
    return screen;
}

void expectModesRestored(const PtyRun& run) {
    const struct termios before = run.modesBefore(), now = run.modesNow();
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0) << "control characters differ";
}

using Directory = Scenarios::TemporaryDirectory;

PtyOptions optionsIn(const Directory& directory) {
    PtyOptions options;
    options.program = PELCFG_PROGRAM;
    options.directory = directory.path;
    return options;
}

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

    if (s.exitCode < 0) {
        ASSERT_FALSE(run.exited()) << "ended with " << run.exitCode() << " instead of waiting\n" << run.dump();
    } else {
        ASSERT_TRUE(run.waitForExit()) << "still running\n" << run.dump();
        EXPECT_EQ(run.exitCode(), s.exitCode);
    }

    const Scenarios::Screen shown = screenOf(run, monochrome, &s.screen);
    EXPECT_EQ(Scenarios::describeDifferences(s.screen, shown), "") << run.dump();
    if (run.exited()) {
        // Handed back: the cursor shows at the start of a line of its own,
        // where the program left it or on the row below.
        EXPECT_TRUE(run.screen().cursorVisible()) << "cursor left hidden";
        EXPECT_EQ(run.screen().cursorColumn() + 1, 1);
        bool emptyRow = s.cursorColumn == 1;
        for (const Scenarios::Cell& cell : s.screen.cells[s.cursorRow - 1])
            emptyRow = emptyRow && cell.blank();
        EXPECT_EQ(run.screen().cursorRow() + 1, emptyRow ? s.cursorRow : s.cursorRow + 1);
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
        execl(PELCFG_PROGRAM, PELCFG_PROGRAM, static_cast<char*>(nullptr));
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

TEST(TerminalEndToEnd, ATooSmallWindowShowsANoticeAndTheScreenComesBackWhenItGrows) {
    Directory directory;
    PtyRun run(optionsIn(directory));
    ASSERT_TRUE(run.settle());
    const Scenarios::Screen before = screenOf(run, false);
    run.resize(20, 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(run.settle());
    std::string top;
    for (int column = 0; column < 60; ++column)
        top += static_cast<char>(run.screen().cell(0, column, true).character);
    EXPECT_NE(top.find("80x24"), std::string::npos) << run.dump();
    run.type("c");   // keys still count while the notice shows
    ASSERT_TRUE(run.settle());
    run.resize(25, 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(run.settle());
    Scenarios::Screen expected = before;
    for (int row = 5; row < 17; ++row)
        for (int column = 28; column < 73; ++column)
            expected.cells[row][column].attribute = static_cast<uint8_t>(expected.cells[row][column].attribute | 0x10);
    EXPECT_EQ(Scenarios::describeDifferences(expected, screenOf(run, false, &expected)), "") << run.dump();
}

TEST(TerminalEndToEnd, WithoutUtf8TheBoxIsDrawnInAscii) {
    Directory directory;
    PtyOptions options = optionsIn(directory);
    options.locale = "C";
    PtyRun run(options);
    ASSERT_TRUE(run.settle());
    std::string top, side;
    for (int column = 27; column < 74; ++column)
        top += static_cast<char>(run.screen().cell(3, column).character);
    EXPECT_EQ(top, "+" + std::string(45, '=') + "+");
    EXPECT_EQ(run.screen().cell(4, 27).character, '|');
    for (unsigned char byte : run.output())
        ASSERT_LT(byte, 0x80) << "a byte outside ASCII";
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

// SIGINT, SIGTERM and SIGHUP at any moment around a save: PEL.CFG is
// either the old file or the whole new one, never anything in between.
TEST(TerminalEndToEnd, SignalsDuringASaveLeaveTheOldFileOrTheNewOne) {
    const uint8_t oldValues[5] = {2, 14, 4, 15, 12}, newValues[5] = {3, 14, 4, 15, 12};
    const std::string oldFile = Scenarios::schemeFileBytes(oldValues);
    const std::string newFile = Scenarios::schemeFileBytes(newValues);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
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
                run.signal(signals[(round + i) % 3]);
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
        (bytes == newFile ? saved : broken) += 1;
        expectModesRestored(run);
        EXPECT_TRUE(run.screen().cursorVisible());
    }
    std::printf("saves completed %d, ended by the signal first %d\n", saved, broken);
}

}  // namespace
