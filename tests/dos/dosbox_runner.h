// SPDX-License-Identifier: MIT
// Runs PELCFG.COM in DOSBox as a scenario sets the machine up, and reads
// back what FEEDKEYS.COM recorded (tests/dos/snapshot_format.h).
//
// Each run has a folder of its own: c/ is drive C, the current directory
// with PEL.CFG (or another host folder, such as a small filesystem the
// test mounted); d/ is drive D with the programs, the key script and the
// records.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/scenario.h"

namespace DosboxRun {

struct Snapshot {
    bool present = false;
    uint8_t kind = 0, mode = 0, columns = 0, page = 0;
    uint8_t cursorColumn = 0, cursorRow = 0;   // 1-based
    uint16_t cursorShape = 0;
    uint32_t breakVector = 0, controlCVector = 0, criticalErrorVector = 0;   // segment:offset
    uint8_t exitCode = 0, exitType = 0;
    uint16_t equipment = 0;
    uint8_t criticalErrorAnswer = 0, criticalErrorIgnoreOnlyAnswer = 0, controlCReturned = 0;
    uint8_t breakAtCall = 0;   // 1-based among saveCalls; 0: no break in a save
    std::vector<uint8_t> saveCalls;   // INT 21h functions from the save's create on
    uint8_t criticalErrorAtCall = 0, criticalErrorReply = 0;
    // Where the second save option first met a call (0: never), and the
    // program's INT 24h answer there.
    uint8_t secondOptionAtCall = 0, secondOptionReply = 0;
    // END.DAT: the program's own INT 21h 4Ch, and INT 1Bh, 23h, 24h as it
    // left them there (DOS puts 22h-24h back itself afterwards).
    bool exitCallSeen = false;
    uint32_t exitCallVectors[3] = {0, 0, 0};
    uint8_t breakChecking = 0;      // DOS's BREAK setting: 1 on
    uint32_t terminateVector = 0;   // INT 22h
    uint16_t toolSegment = 0;       // FEEDKEYS's own
    Scenarios::Screen screen;
};

struct Result {
    std::string failure;   // the run itself went wrong: DOSBox, the tools
    int errorLevel = -1;   // as the batch file saw it
    int exitCode = -1;     // -1: waiting for a key when the keys ran out
    Snapshot started, finished;   // finished: WAIT.DAT or END.DAT
};

// How DOSBox is set up around one scenario.
struct Machine {
    std::string type;             // DOSBox's machine; empty: svga_s3, hercules for mode 7
    bool readOnlyDrive = false;   // drive C mounted as a CD-ROM
    std::string driveC;           // host folder of drive C; empty: c/ of the run
    // A floppy image (imgmount -t floppy) as drive A, which the program then
    // runs on, in floppyFolder ("GAME", or empty: the root) instead of C.
    std::string floppyImage, floppyFolder;
    // At the save's first call of this INT 21h function (0: none), Ctrl-
    // Break before DOS gets the call or after it has answered.
    uint8_t breakAtFunction = 0;
    bool breakAfterDos = false;
    // At every call of the save of this function (0: none), a critical
    // error, with Fail, Retry and Ignore allowed, only Ignore, or only
    // Retry (where an answer other than Retry has DOS end the program).
    uint8_t diskErrorAtFunction = 0;
    enum class Answers { FailRetryIgnore, IgnoreOnly, RetryOnly } answers = Answers::FailRetryIgnore;
    // One more FEEDKEYS save option, as it is typed (e.g. "/FAIL:40:3": a
    // disk that fails from the save's third write on), after those above.
    std::string secondSaveOption;
    // What DOS says its version is (VER SET), e.g. "2 11"; empty: DOSBox's own.
    std::string dosVersion;
    // DOSBox runs as an ordinary user (nobody, when the test runs as root,
    // which could write any file): the host's file permissions hold.
    bool ordinaryUser = false;
};

// The DOSBox machine types the scenario table runs on besides the two of
// every run.
extern const char* const otherMachines[6];

// One whole run, set up as the scenario says, in directory.
Result run(const Scenarios::Scenario& s, const Machine& machine, const std::string& directory);
// Runs DOSBox on directory/dosbox.conf, as user runAs unless it is 0;
// false with a reason when it fails or hangs.
bool runDosbox(const std::string& directory, std::string& failure, uid_t runAs = 0);

// Everything the in-memory runner compares, and what only DOS can show:
// the mode, the cursor's shape, the interrupt vectors the program must
// hand back. Keeps the run's folder when something failed.
void expectRunAsTheScenarioSays(const Scenarios::Scenario& s, const Machine& machine);

// INT 1Bh, 23h and 24h as the program left them at its end as they were
// at the start, and DOS's BREAK setting too.
void expectVectorsHandedBack(const Result& result);
// After DOS ended the program itself: INT 1Bh and BREAK as at the start,
// and INT 22h back at FEEDKEYS's own terminate address.
void expectHandedBackAfterAbort(const Result& result);

bool writeFile(const std::string& path, const std::string& bytes);
bool copyFile(const std::string& from, const std::string& to);
std::string hexList(const std::vector<uint8_t>& bytes);

}  // namespace DosboxRun
