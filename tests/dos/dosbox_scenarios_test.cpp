// PELCFG.COM as a real DOS program in DOSBox: the shared scenario table,
// and the cases that only DOS has (a monochrome adapter, a 40-column or
// graphics start, a read-only drive, Ctrl-Break in the middle of a save,
// the interrupt vectors at the end).
//
// Each run has a folder of its own: c/ is drive C, the current directory
// with PEL.CFG; d/ is drive D with the programs, the key script and what
// FEEDKEYS.COM records (tests/dos/snapshot_format.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/dos/snapshot_format.h"
#include "tests/support/scenario.h"

namespace {

using Scenarios::Scenario;

constexpr int runSeconds = 30;   // one run takes about a second; this is for a hung one

struct Snapshot {
    bool present = false;
    uint8_t kind = 0, mode = 0, columns = 0, page = 0;
    uint8_t cursorColumn = 0, cursorRow = 0;   // 1-based
    uint16_t cursorShape = 0;
    uint32_t breakVector = 0;   // segment:offset
    uint8_t exitCode = 0, exitType = 0;
    uint16_t equipment = 0;
    uint8_t criticalErrorAnswer = 0, criticalErrorIgnoreOnlyAnswer = 0, controlCReturned = 0;
    uint8_t breakAtCall = 0;   // 1-based among saveCalls; 0: no break in a save
    std::vector<uint8_t> saveCalls;   // INT 21h functions from the save's create on
    Scenarios::Screen screen;
};

bool readSnapshot(const std::string& path, Snapshot& shot, std::string& problem) {
    std::string bytes;
    if (!Scenarios::readWholeFile(path, bytes))
        return false;
    if (bytes.size() != SnapshotFormat::fileSize || bytes.compare(0, 4, "SNAP") != 0) {
        problem = path + " is not a snapshot (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    auto word = [&](size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
    shot.present = true;
    shot.kind = byte(SnapshotFormat::kindAt);
    shot.mode = byte(SnapshotFormat::modeAt);
    shot.columns = byte(SnapshotFormat::columnsAt);
    shot.page = byte(SnapshotFormat::pageAt);
    shot.cursorColumn = static_cast<uint8_t>(byte(SnapshotFormat::cursorColumnAt) + 1);
    shot.cursorRow = static_cast<uint8_t>(byte(SnapshotFormat::cursorRowAt) + 1);
    shot.cursorShape = word(SnapshotFormat::cursorShapeAt);
    shot.breakVector = static_cast<uint32_t>(word(SnapshotFormat::breakVectorAt + 2)) << 16 | word(SnapshotFormat::breakVectorAt);
    shot.exitCode = byte(SnapshotFormat::exitCodeAt);
    shot.exitType = byte(SnapshotFormat::exitTypeAt);
    shot.equipment = word(SnapshotFormat::equipmentAt);
    shot.criticalErrorAnswer = byte(SnapshotFormat::criticalErrorAnswerAt);
    shot.criticalErrorIgnoreOnlyAnswer = byte(SnapshotFormat::criticalErrorIgnoreOnlyAnswerAt);
    shot.controlCReturned = byte(SnapshotFormat::controlCReturnedAt);
    shot.breakAtCall = byte(SnapshotFormat::breakAtCallAt);
    for (size_t i = 0; i < SnapshotFormat::saveCallsLogged && byte(SnapshotFormat::saveCallsAt + i) != 0; ++i)
        shot.saveCalls.push_back(byte(SnapshotFormat::saveCallsAt + i));
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const size_t at = SnapshotFormat::headerSize + (r * 80 + c) * 2;
            shot.screen.cells[r][c] = Scenarios::Cell{byte(at), byte(at + 1)};
        }
    return true;
}

struct DosResult {
    std::string failure;   // the run itself went wrong: DOSBox, the tools
    int errorLevel = -1;   // as the batch file saw it
    int exitCode = -1;     // -1: waiting for a key when the keys ran out
    Snapshot started, finished;   // finished: WAIT.DAT or END.DAT
};

// How DOSBox is set up around one scenario.
struct Machine {
    bool readOnlyDrive = false;   // drive C mounted as a CD-ROM
    // Ctrl-Break at the save's first call of this INT 21h function (0:
    // none), before DOS gets the call or after it has answered.
    uint8_t breakAtFunction = 0;
    bool breakAfterDos = false;
};

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

bool copyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    return Scenarios::readWholeFile(from, bytes) && writeFile(to, bytes);
}

std::string keyScript(const Scenario& s) {
    std::string bytes;
    for (const Scenarios::Key& key : s.keys) {
        uint16_t word;
        switch (key.kind) {
        case Scenarios::Key::Break: word = SnapshotFormat::ctrlBreakWord; break;
        case Scenarios::Key::Extended: word = static_cast<uint16_t>(key.code << 8); break;
        default: word = key.code; break;
        }
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    return bytes;
}

std::string foundScreen(const Scenario& s) {
    std::string bytes;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            bytes += static_cast<char>(s.found.cells[r][c].character);
            bytes += static_cast<char>(s.found.cells[r][c].attribute);
        }
    bytes += static_cast<char>(s.startColumn - 1);
    bytes += static_cast<char>(s.startRow - 1);
    return bytes;
}

// A monochrome mode is only there on a monochrome adapter.
std::string machineFor(const Scenario& s) { return s.mode == 7 ? "hercules" : "svga_s3"; }

std::string configuration(const Scenario& s, const Machine& machine, const std::string& directory) {
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\n"
         << "[dosbox]\nmachine=" << machineFor(s) << "\nmemsize=4\n"
         << "[cpu]\ncore=normal\ncycles=max\n"
         << "[mixer]\nnosound=true\n"
         << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
         << "[joystick]\njoysticktype=none\n"
         << "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
         << "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
         << "[ipx]\nipx=false\n"
         << "[autoexec]\n@echo off\n"
         << "mount c \"" << directory << "/c\"" << (machine.readOnlyDrive ? " -t cdrom" : "") << "\n"
         << "mount d \"" << directory << "/d\"\n"
         << "c:\n"
         << "d:\\run.bat\n";
    return conf.str();
}

// The batch file of the run. It lives on drive D: DOSBox keeps the
// autoexec in a small buffer.
std::string batchFile(const Scenario& s, const Machine& machine) {
    std::ostringstream bat;
    std::string breakOption;
    if (machine.breakAtFunction) {
        char option[16];
        std::snprintf(option, sizeof option, "/%s:%02X ", machine.breakAfterDos ? "AFTER" : "BEFORE",
                      machine.breakAtFunction);
        breakOption = option;
    }
    bat << "@echo off\r\n"
        // The mode first: a BIOS mode switch may set the equipment bits.
        << "d:\\setmode " << int(s.mode) << "\r\n"
        << "d:\\setequip " << ((s.equipment >> 4) & 3) << "\r\n"
        << "d:\\feedkeys " << breakOption << "d:\\ d:\\pelcfg.com\r\n";
    // ERRORLEVEL n means "at least n"; one line per code finds the code
    // (DOSBox reads ERRORLEVEL 256 as 0, so 255 has a line of its own).
    // The redirection opens the file even where the IF is false, so append.
    for (int code = 0; code < 255; ++code)
        bat << "if errorlevel " << code << " if not errorlevel " << code + 1 << " echo " << code
            << ">>d:\\exit.txt\r\n";
    bat << "if errorlevel 255 echo 255>>d:\\exit.txt\r\n";
    bat << "exit\r\n";
    return bat.str();
}

// Runs DOSBox headless; false with a reason when it fails or hangs.
bool runDosbox(const std::string& directory, std::string& failure) {
    const std::string conf = directory + "/dosbox.conf";
    const std::string log = directory + "/dosbox.log";
    const pid_t pid = fork();
    if (pid < 0) {
        failure = "fork failed";
        return false;
    }
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // DOSBox keeps a configuration of its own under HOME: one per run.
        setenv("HOME", (directory + "/home").c_str(), 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        execlp("dosbox", "dosbox", "-conf", conf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(runSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            failure = "waitpid failed";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            failure = "DOSBox did not end within " + std::to_string(runSeconds) + " s (see " + log + ")";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = WIFEXITED(status) && WEXITSTATUS(status) == 127
                      ? "dosbox could not be started (is it installed?)"
                      : "DOSBox failed (see " + log + ")";
        return false;
    }
    return true;
}

// One whole run of PELCFG.COM in DOSBox, set up as the scenario says, in
// directory (which holds c/ afterwards for the checks of PEL.CFG).
DosResult runInDosbox(const Scenario& s, const Machine& machine, const std::string& directory) {
    DosResult result;
    const std::string c = directory + "/c", d = directory + "/d";
    mkdir(c.c_str(), 0755);
    mkdir(d.c_str(), 0755);
    mkdir((directory + "/home").c_str(), 0755);
    Scenarios::writeStartFiles(s, c);
    const char* programs[] = {"SETMODE.COM", "SETEQUIP.COM", "FEEDKEYS.COM"};
    for (const char* name : programs)
        if (!copyFile(std::string(DOS_TOOLS_DIR) + "/" + name, d + "/" + name)) {
            result.failure = std::string("cannot copy ") + name;
            return result;
        }
    if (!copyFile(PELCFG_COM, d + "/PELCFG.COM") || !writeFile(d + "/KEYS.DAT", keyScript(s)) ||
        !writeFile(d + "/FOUND.DAT", foundScreen(s)) || !writeFile(d + "/RUN.BAT", batchFile(s, machine)) ||
        !writeFile(directory + "/dosbox.conf", configuration(s, machine, directory))) {
        result.failure = "cannot set the run up in " + directory;
        return result;
    }
    if (!runDosbox(directory, result.failure))
        return result;

    std::string text;
    if (!Scenarios::readWholeFile(d + "/EXIT.TXT", text) || text.empty()) {
        result.failure = "the batch file recorded no ERRORLEVEL";
        return result;
    }
    result.errorLevel = std::atoi(text.c_str());
    if (!readSnapshot(d + "/START.DAT", result.started, result.failure)) {
        if (result.failure.empty())
            result.failure = "FEEDKEYS wrote no START.DAT";
        return result;
    }
    Snapshot waiting, ended;
    readSnapshot(d + "/WAIT.DAT", waiting, result.failure);
    if (!readSnapshot(d + "/END.DAT", ended, result.failure)) {
        if (result.failure.empty())
            result.failure = "FEEDKEYS wrote no END.DAT";
        return result;
    }
    if (!result.failure.empty())
        return result;
    if (ended.exitCode != result.errorLevel) {
        result.failure = "ERRORLEVEL " + std::to_string(result.errorLevel) + " but the program ended with " +
                         std::to_string(ended.exitCode);
        return result;
    }
    if (waiting.present) {
        if (result.errorLevel != SnapshotFormat::waitingExitCode) {
            result.failure = "WAIT.DAT written, but the run did not end by it";
            return result;
        }
        result.exitCode = -1;
        result.finished = waiting;
    } else {
        result.exitCode = result.errorLevel;
        result.finished = ended;
    }
    return result;
}

// The video mode after the run: the program keeps the mode it found on
// the monochrome path (leaving only graphics modes), and otherwise ends
// in 80x25 colour text.
uint8_t expectedMode(const Scenario& s) {
    if ((s.equipment & 0x30) == 0x30)
        return s.mode > 3 && s.mode != 7 ? 3 : s.mode;
    return 3;
}

// Everything the in-memory runner compares, and what only DOS can show:
// the mode, and the interrupt vector the program must hand back.
void expectRunAsTheScenarioSays(const Scenario& s, const Machine& machine) {
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    const DosResult result = runInDosbox(s, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    // The machine as the scenario starts it.
    const Snapshot& start = result.started;
    ASSERT_EQ(int(start.mode), int(s.mode));
    ASSERT_EQ((start.equipment >> 4) & 3, (s.equipment >> 4) & 3);
    if (start.columns == 80 && (s.mode == 3 || s.mode == 7)) {
        ASSERT_EQ(Scenarios::describeDifferences(s.found, start.screen), "") << "the screen found at the start";
        ASSERT_EQ(int(start.cursorColumn), int(s.startColumn));
        ASSERT_EQ(int(start.cursorRow), int(s.startRow));
    }
    const Snapshot& end = result.finished;

    EXPECT_EQ(result.exitCode, s.exitCode);
    EXPECT_EQ(int(end.mode), int(expectedMode(s)));
    ASSERT_EQ(int(end.columns), 80) << "mode " << int(end.mode);
    EXPECT_EQ(Scenarios::describeDifferences(s.screen, end.screen), "");
    EXPECT_EQ(int(end.cursorColumn), int(s.cursorColumn));
    EXPECT_EQ(int(end.cursorRow), int(s.cursorRow));
    // The program sets only these two shapes.
    EXPECT_EQ(end.cursorShape, s.cursorVisible ? 0x0607 : 0x3030) << std::hex << "shape " << end.cursorShape;
    EXPECT_EQ(Scenarios::checkSavedFile(s, directory + "/c"), "");
    EXPECT_EQ(Scenarios::strayFiles(directory + "/c"), "");
    if (result.exitCode < 0) {
        // Still running: Ctrl-Break, Ctrl-C and critical errors are the
        // program's own. A device failure is a plain failure (Fail), or
        // Ignore where DOS allows nothing else that keeps the program.
        EXPECT_NE(end.breakVector, start.breakVector) << "INT 1Bh not taken over";
        EXPECT_EQ(int(end.controlCReturned), 1) << "INT 23h ended the program";
        EXPECT_EQ(int(end.criticalErrorAnswer), 3) << "INT 24h with Fail allowed";
        EXPECT_EQ(int(end.criticalErrorIgnoreOnlyAnswer), 0) << "INT 24h with only Ignore allowed";
    } else {
        EXPECT_EQ(int(end.exitType), 0) << "not a normal end (INT 21h 4Dh AH)";
        EXPECT_EQ(end.breakVector, start.breakVector)
            << std::hex << "INT 1Bh not handed back: " << end.breakVector << " after, " << start.breakVector << " before";
    }
}

const std::vector<Scenario>& table() {
    static const std::vector<Scenario> scenarios = Scenarios::loadScenarios(PELCFG_SCENARIOS);
    return scenarios;
}

Scenario fromTable(const std::string& name) {
    for (const Scenario& s : table())
        if (s.name == name)
            return s;
    ADD_FAILURE() << "no scenario " << name << " in the table";
    return Scenario{};
}

// ---------------------------------------------------------------- the table

class DosboxScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(DosboxScenario, EndsAsTheTableSays) {
    Machine machine;
    machine.readOnlyDrive = GetParam().readOnlyDrive;
    expectRunAsTheScenarioSays(GetParam(), machine);
}

INSTANTIATE_TEST_SUITE_P(Table, DosboxScenario, ::testing::ValuesIn(Scenarios::scenariosFor("dos")),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return Scenarios::testName(info.param.name);
                         });

// ---------------------------------------------------------------- DOS only

// Ctrl-Break at each DOS call of a save, just before DOS gets the call and
// just after it has answered. Whatever the moment, PEL.CFG is whole: the
// old file or the complete new one, with the new content in PEL.$$$ only
// where it is the only copy. The break only raises a flag, which the
// console acts on at its next key read or write; a save has neither, so
// the save runs to its end. Exit code 0 says the colours were saved, and
// then the new file must be there and the screen be that of a plain save;
// 255 says the break ended the run, after which either whole file will do.
struct SaveMoment {
    const char* name;
    uint8_t function;   // INT 21h AH
    bool afterDos;
};

void PrintTo(const SaveMoment& m, std::ostream* out) { *out << m.name; }

const SaveMoment saveMoments[] = {
    {"before_create", 0x3C, false}, {"after_create", 0x3C, true},
    {"before_write", 0x40, false},  {"after_write", 0x40, true},
    {"before_close", 0x3E, false},  {"after_close", 0x3E, true},
    {"before_delete", 0x41, false}, {"after_delete", 0x41, true},
    {"before_rename", 0x56, false}, {"after_rename", 0x56, true},
};

std::string hexList(const std::vector<uint8_t>& bytes) {
    std::string text;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    return text;
}

class DosboxBreakDuringSave : public ::testing::TestWithParam<SaveMoment> {};

TEST_P(DosboxBreakDuringSave, LeavesPelCfgWholeAndHandsBackInt1Bh) {
    const SaveMoment& moment = GetParam();
    Scenario s = fromTable("lower-case-save");   // c S: from the defaults to 1 7 1 7 15
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_EQ(s.saved, Scenarios::Saved::Bytes);
    const std::string newFile = s.savedBytes;
    // The defaults, with a line after the eleventh that the reader ignores
    // and the writer never writes: no mix of the two files can pass as
    // either.
    const uint8_t defaults[5] = {0, 7, 1, 7, 15};
    const std::string oldFile = Scenarios::schemeFileBytes(defaults) + "Kept from the last save.\r\n";
    s.file = Scenarios::FileKind::Bytes;
    s.fileBytes = oldFile;

    Machine machine;
    machine.breakAtFunction = moment.function;
    machine.breakAfterDos = moment.afterDos;
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    const DosResult result = runInDosbox(s, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    const Snapshot& end = result.finished;
    // The break came at the chosen call, or the case proves nothing.
    ASSERT_GT(int(end.breakAtCall), 0) << "the save made no such call; it made " << hexList(end.saveCalls);
    ASSERT_LE(size_t(end.breakAtCall), end.saveCalls.size());
    EXPECT_EQ(int(end.saveCalls[end.breakAtCall - 1]), int(moment.function));

    std::string saved, temporary;
    const bool hasSaved = Scenarios::readWholeFile(directory + "/c/PEL.CFG", saved);
    const bool hasTemporary = Scenarios::readWholeFile(directory + "/c/PEL.$$$", temporary);
    const std::string others = Scenarios::strayFiles(directory + "/c");
    auto describe = [&](bool present, const std::string& bytes) -> std::string {
        if (!present)
            return "absent";
        if (bytes == newFile)
            return "the new file";
        if (bytes == oldFile)
            return "the old file";
        return std::to_string(bytes.size()) + " bytes of neither";
    };

    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 255) << "exit code " << result.exitCode;
    if (result.exitCode == 0) {
        EXPECT_EQ(describe(hasSaved, saved), "the new file");
        EXPECT_EQ(others, "");
        EXPECT_EQ(Scenarios::describeDifferences(s.screen, end.screen), "");
        EXPECT_EQ(int(end.cursorColumn), int(s.cursorColumn));
        EXPECT_EQ(int(end.cursorRow), int(s.cursorRow));
    } else if (hasSaved) {
        EXPECT_TRUE(saved == oldFile || saved == newFile) << "PEL.CFG is " << describe(true, saved);
        EXPECT_EQ(others, "");
    } else {
        EXPECT_EQ(describe(hasTemporary, temporary), "the new file") << "PEL.$$$, with no PEL.CFG";
        EXPECT_EQ(others, "PEL.$$$ ");
    }
    EXPECT_EQ(int(end.exitType), 0) << "not a normal end (INT 21h 4Dh AH)";
    EXPECT_EQ(end.breakVector, result.started.breakVector)
        << std::hex << "INT 1Bh not handed back: " << end.breakVector << " after, " << result.started.breakVector
        << " before";

    std::printf("Ctrl-Break %s: exit %d, PEL.CFG %s, PEL.$$$ %s; the save's calls %s(the break at call %d)\n",
                moment.name, result.exitCode, describe(hasSaved, saved).c_str(),
                describe(hasTemporary, temporary).c_str(), hexList(end.saveCalls).c_str(), end.breakAtCall);
}

INSTANTIATE_TEST_SUITE_P(EachCall, DosboxBreakDuringSave, ::testing::ValuesIn(saveMoments),
                         [](const ::testing::TestParamInfo<SaveMoment>& info) { return std::string(info.param.name); });

// The toolchain by itself: DOS text output and an exit code.
TEST(DosToolchain, ProgramPrintsAndEndsWithItsCode) {
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    mkdir((directory + "/d").c_str(), 0755);
    mkdir((directory + "/home").c_str(), 0755);
    ASSERT_TRUE(copyFile(std::string(DOS_TOOLS_DIR) + "/HELLO.COM", directory + "/d/HELLO.COM"));
    ASSERT_TRUE(writeFile(directory + "/dosbox.conf",
                          "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[autoexec]\n@echo off\n"
                          "mount d \"" + directory + "/d\"\nd:\nhello > out.txt\n"
                          "if errorlevel 42 if not errorlevel 43 echo 42>>exit.txt\nexit\n"));
    std::string failure;
    ASSERT_TRUE(runDosbox(directory, failure)) << failure;
    std::string out, code;
    EXPECT_TRUE(Scenarios::readWholeFile(directory + "/d/OUT.TXT", out));
    EXPECT_EQ(out, "Hello from DOS\r\n");
    EXPECT_TRUE(Scenarios::readWholeFile(directory + "/d/EXIT.TXT", code));
    EXPECT_EQ(code, "42\r\n");
}

}  // namespace
