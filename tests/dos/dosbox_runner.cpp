// SPDX-License-Identifier: MIT
// How one scenario becomes a DOSBox run, and what is read back from it.
#include "tests/dos/dosbox_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/dos/snapshot_format.h"

namespace DosboxRun {

using Scenarios::Scenario;

const char* const otherMachines[6] = {"cga", "ega", "vgaonly", "tandy", "pcjr", "svga_et4000"};

namespace {

std::string driveC(const Machine& machine, const std::string& directory) {
    return machine.driveC.empty() ? directory + "/c" : machine.driveC;
}

constexpr uid_t nobody = 65534;

// The folder and everything in it, owned by user (and a group of that
// number); their permission bits stay as they are.
bool giveTo(const std::string& path, uid_t user) {
    if (lchown(path.c_str(), user, user) != 0)
        return false;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return true;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            ok = giveTo(path + "/" + name, user) && ok;
    }
    closedir(dir);
    return ok;
}

constexpr int runSeconds = 30;   // one run takes about a second; this is for a hung one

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
    auto vector = [&](size_t at) { return static_cast<uint32_t>(word(at + 2)) << 16 | word(at); };
    shot.controlCVector = vector(SnapshotFormat::controlCVectorAt);
    shot.criticalErrorVector = vector(SnapshotFormat::criticalErrorVectorAt);
    shot.criticalErrorAtCall = byte(SnapshotFormat::criticalErrorAtCallAt);
    shot.criticalErrorReply = byte(SnapshotFormat::criticalErrorReplyAt);
    shot.secondOptionAtCall = byte(SnapshotFormat::secondOptionAtCallAt);
    shot.secondOptionReply = byte(SnapshotFormat::secondOptionReplyAt);
    shot.exitCallSeen = byte(SnapshotFormat::exitCallSeenAt) == 1;
    for (size_t i = 0; i < 3; ++i)
        shot.exitCallVectors[i] = vector(SnapshotFormat::exitCallVectorsAt + i * 4);
    shot.breakChecking = byte(SnapshotFormat::breakCheckingAt);
    shot.terminateVector = vector(SnapshotFormat::terminateVectorAt);
    shot.toolSegment = word(SnapshotFormat::toolSegmentAt);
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

}  // namespace

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

bool copyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    return Scenarios::readWholeFile(from, bytes) && writeFile(to, bytes);
}

namespace {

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
std::string machineFor(const Scenario& s, const Machine& machine) {
    if (!machine.type.empty())
        return machine.type;
    return s.mode == 7 ? "hercules" : "svga_s3";
}

std::string configuration(const Scenario& s, const Machine& machine, const std::string& directory) {
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\n"
         << "[dosbox]\nmachine=" << machineFor(s, machine) << "\nmemsize=4\n"
         // A fixed pace: with max DOSBox starts slow and speeds up over some
         // 200 ms, longer than the whole of a run here.
         << "[cpu]\ncore=normal\ncycles=fixed 200000\n"
         << "[mixer]\nnosound=true\n"
         << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
         << "[joystick]\njoysticktype=none\n"
         << "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
         << "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
         << "[ipx]\nipx=false\n"
         << "[autoexec]\n@echo off\n"
         << "mount c \"" << driveC(machine, directory) << "\"" << (machine.readOnlyDrive || s.readOnlyDrive ? " -t cdrom" : "") << "\n"
         << "mount d \"" << directory << "/d\"\n";
    if (machine.floppyImage.empty())
        conf << "c:\n";
    else
        conf << "imgmount a \"" << machine.floppyImage << "\" -t floppy\n"
             << "a:\n"
             << "cd \\" << machine.floppyFolder << "\n";
    if (!machine.dosVersion.empty())
        conf << "ver set " << machine.dosVersion << "\n";
    conf << "d:\\run.bat\n";
    return conf.str();
}

// The batch file of the run. It lives on drive D: DOSBox keeps the
// autoexec in a small buffer.
std::string batchFile(const Scenario& s, const Machine& machine) {
    std::ostringstream bat;
    std::string saveOption;
    char option[16];
    if (machine.diskErrorAtFunction) {
        const char* answers[] = {"FAIL", "IGNORE", "ABORT"};
        std::snprintf(option, sizeof option, "/%s:%02X ", answers[int(machine.answers)], machine.diskErrorAtFunction);
        saveOption += option;
    }
    if (machine.breakAtFunction) {
        std::snprintf(option, sizeof option, "/%s:%02X ", machine.breakAfterDos ? "AFTER" : "BEFORE",
                      machine.breakAtFunction);
        saveOption += option;
    }
    if (!machine.secondSaveOption.empty())
        saveOption += machine.secondSaveOption + " ";
    bat << "@echo off\r\n"
        // The mode first: a BIOS mode switch may set the equipment bits.
        << "d:\\setmode " << int(s.mode) << "\r\n"
        << "d:\\setequip " << ((s.equipment >> 4) & 3) << "\r\n"
        << "d:\\feedkeys " << saveOption << "d:\\ d:\\pelcfg.com\r\n";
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

}  // namespace

bool runDosbox(const std::string& directory, std::string& failure, uid_t runAs) {
    const std::string conf = directory + "/dosbox.conf";
    const std::string log = directory + "/dosbox.log";
    // Without its logo at the start (dosbox_no_logo.cpp).
    const char* preloaded = getenv("LD_PRELOAD");
    const std::string preload = preloaded && *preloaded ? std::string(preloaded) + ":" + DOSBOX_NO_LOGO : DOSBOX_NO_LOGO;
    const pid_t pid = fork();
    if (pid < 0) {
        failure = "fork failed";
        return false;
    }
    if (pid == 0) {
        if (runAs != 0 && (setgid(runAs) != 0 || setuid(runAs) != 0))
            _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // DOSBox keeps a configuration of its own under HOME: one per run.
        setenv("HOME", (directory + "/home").c_str(), 1);
        setenv("LD_PRELOAD", preload.c_str(), 1);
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


Result run(const Scenario& s, const Machine& machine, const std::string& directory) {
    Result result;
    const std::string c = driveC(machine, directory), d = directory + "/d";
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
    uid_t runAs = 0;
    if (machine.ordinaryUser && geteuid() == 0) {
        runAs = nobody;
        if (!giveTo(directory, runAs)) {
            result.failure = "cannot hand " + directory + " to an ordinary user";
            return result;
        }
    }
    if (!runDosbox(directory, result.failure, runAs))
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

namespace {

// The video mode after the run: the program keeps the mode it found on
// the monochrome path (leaving only graphics modes), and otherwise ends
// in 80x25 colour text.
uint8_t expectedMode(const Scenario& s) {
    if ((s.equipment & 0x30) == 0x30)
        return s.mode > 3 && s.mode != 7 ? 3 : s.mode;
    return 3;
}

}  // namespace

void expectVectorsHandedBack(const Result& result) {
    const Snapshot &start = result.started, &end = result.finished;
    EXPECT_EQ(end.breakVector, start.breakVector)
        << std::hex << "INT 1Bh not handed back: " << end.breakVector << " after, " << start.breakVector << " before";
    // After the end DOS has put 23h and 24h back from the PSP whatever the
    // program did; the program's own exit call shows what it did.
    ASSERT_TRUE(end.exitCallSeen) << "the program did not end through INT 21h 4Ch";
    const uint32_t found[3] = {start.breakVector, start.controlCVector, start.criticalErrorVector};
    const char* names[3] = {"1Bh", "23h", "24h"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(end.exitCallVectors[i], found[i]) << std::hex << "INT " << names[i] << " not handed back: "
                                                   << end.exitCallVectors[i] << " at the exit, " << found[i] << " before";
    EXPECT_EQ(int(start.breakChecking), 1) << "the run starts with BREAK ON";
    EXPECT_EQ(int(end.breakChecking), int(start.breakChecking)) << "BREAK not handed back";
}

void expectHandedBackAfterAbort(const Result& result) {
    const Snapshot &start = result.started, &end = result.finished;
    EXPECT_FALSE(end.exitCallSeen) << "the program ended itself";
    EXPECT_EQ(end.breakVector, start.breakVector)
        << std::hex << "INT 1Bh not handed back: " << end.breakVector << " after, " << start.breakVector << " before";
    EXPECT_EQ(end.controlCVector, start.controlCVector) << "INT 23h";
    EXPECT_EQ(end.criticalErrorVector, start.criticalErrorVector) << "INT 24h";
    EXPECT_EQ(int(start.breakChecking), 1) << "the run starts with BREAK ON";
    EXPECT_EQ(int(end.breakChecking), int(start.breakChecking)) << "BREAK not handed back";
    // DOS sets INT 22h from the PSP of the program it ends: FEEDKEYS's
    // return address, unless the program left its own there.
    EXPECT_EQ(end.terminateVector >> 16, start.toolSegment)
        << std::hex << "INT 22h left at " << end.terminateVector << ", outside FEEDKEYS";
}

void expectRunAsTheScenarioSays(const Scenario& s, const Machine& machine) {
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    const Result result = run(s, machine, directory);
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
    // The program sets only these shapes: the visible one of the mode
    // (lines 11-12 of a monochrome cell, 6-7 of a colour one) and the
    // hidden one.
    const uint16_t visibleShape = end.mode == 7 ? 0x0B0C : 0x0607;
    EXPECT_EQ(end.cursorShape, s.cursorVisibleFor("dos") ? visibleShape : 0x3030) << std::hex << "shape " << end.cursorShape;
    EXPECT_EQ(Scenarios::checkSavedFile(s, driveC(machine, directory)), "");
    EXPECT_EQ(Scenarios::strayFiles(driveC(machine, directory)), "");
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
        expectVectorsHandedBack(result);
    }
}


std::string hexList(const std::vector<uint8_t>& bytes) {
    std::string text;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        text += hex;
    }
    return text;
}


}  // namespace DosboxRun
