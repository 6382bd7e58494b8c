// SPDX-License-Identifier: MIT
// PELCFG.COM as a real DOS program in DOSBox: the shared scenario table,
// and the cases that only DOS has (a monochrome adapter, a 40-column or
// graphics start, a read-only drive, Ctrl-Break in the middle of a save,
// the interrupt vectors at the end).
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "tests/dos/dosbox_runner.h"
#include "tests/support/scenario.h"

namespace {

using DosboxRun::expectRunAsTheScenarioSays;
using DosboxRun::Machine;
using Scenarios::Scenario;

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

TEST_P(DosboxScenario, EndsAsTheTableSays) { expectRunAsTheScenarioSays(GetParam(), Machine{}); }

INSTANTIATE_TEST_SUITE_P(Table, DosboxScenario, ::testing::ValuesIn(Scenarios::scenariosFor("dos")),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return Scenarios::testName(info.param.name);
                         });

// ---------------------------------------------------------------- DOS only

// Ctrl-Break at each DOS call of a save, just before DOS gets the call and
// just after it has answered. The break only raises a flag, which the
// console acts on at its next key read or write; a save has neither, so
// the save runs to its end, and one that succeeds ends the run as after S:
// exit code 0, the new file whole, nothing beside it, the screen of a
// plain save and no "^C".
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
    const DosboxRun::Result result = DosboxRun::run(s, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    const DosboxRun::Snapshot& end = result.finished;
    // The break came at the chosen call, or the case proves nothing.
    ASSERT_GT(int(end.breakAtCall), 0) << "the save made no such call; it made " << DosboxRun::hexList(end.saveCalls);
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

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(describe(hasSaved, saved), "the new file");
    EXPECT_EQ(others, "");
    EXPECT_EQ(Scenarios::describeDifferences(s.screen, end.screen), "");
    EXPECT_EQ(int(end.cursorColumn), int(s.cursorColumn));
    EXPECT_EQ(int(end.cursorRow), int(s.cursorRow));
    EXPECT_EQ(int(end.exitType), 0) << "not a normal end (INT 21h 4Dh AH)";
    DosboxRun::expectVectorsHandedBack(result);

    std::printf("Ctrl-Break %s: exit %d, PEL.CFG %s, PEL.$$$ %s; the save's calls %s(the break at call %d)\n",
                moment.name, result.exitCode, describe(hasSaved, saved).c_str(),
                describe(hasTemporary, temporary).c_str(), DosboxRun::hexList(end.saveCalls).c_str(), end.breakAtCall);
}

INSTANTIATE_TEST_SUITE_P(EachCall, DosboxBreakDuringSave, ::testing::ValuesIn(saveMoments),
                         [](const ::testing::TestParamInfo<SaveMoment>& info) { return std::string(info.param.name); });

// Ctrl-Break while a save that fails is being written (every write of the
// disk fails), before it writes, in the middle and at its end: the break
// does not stop the save, the failure display comes, and the break then
// ends the run with "^C" after it and exit code 255. PEL.CFG is the old
// file as it was, and nothing is left beside it.
TEST(DosboxBreakDuringSave, AFailedSaveShowsItsFailureThenEndsWithTheBreak) {
    Scenario s = fromTable("save-over-read-only-file-fails");   // L c S, and the failure display
    ASSERT_FALSE(::testing::Test::HasFailure());
    s.fileReadOnly = false;
    const uint8_t values[5] = {2, 14, 4, 15, 12};
    const std::string oldFile = Scenarios::schemeFileBytes(values) + "Kept from the last save.\r\n";
    s.file = Scenarios::FileKind::Bytes;
    s.fileBytes = oldFile;
    // The failure display: its line on row 24 from column 29.
    const std::string message = "Error saving PEL.CFG";
    const int messageRow = 23, messageColumn = 28, after = messageColumn + int(message.size());
    for (const uint8_t function : {0x3C, 0x41, 0x3E}) {
        Machine machine;
        machine.diskErrorAtFunction = 0x40;
        machine.breakAtFunction = function;
        const Scenarios::TemporaryDirectory folder;
        const std::string& directory = folder.path;
        const DosboxRun::Result result = DosboxRun::run(s, machine, directory);
        ASSERT_EQ(result.failure, "") << "in " << directory;
        const DosboxRun::Snapshot& end = result.finished;
        ASSERT_GT(int(end.breakAtCall), 0) << "no break came; the save made " << DosboxRun::hexList(end.saveCalls);
        ASSERT_GT(int(end.criticalErrorAtCall), 0) << "no write failed";
        const std::string where = "the break at the save's first " + DosboxRun::hexList({function}) + "(call " +
                                  std::to_string(end.breakAtCall) + ")";
        EXPECT_EQ(result.exitCode, 255) << where;
        std::string saved;
        EXPECT_TRUE(Scenarios::readWholeFile(directory + "/c/PEL.CFG", saved)) << where;
        EXPECT_EQ(saved, oldFile) << where;
        EXPECT_EQ(Scenarios::strayFiles(directory + "/c"), "") << where;
        // The screen above the message as the failure display leaves it;
        // the message in its colours; "^C" right after it.
        for (int r = 0; r < messageRow; ++r)
            for (int c = 0; c < 80; ++c)
                ASSERT_EQ(end.screen.cells[r][c], s.screen.cells[r][c]) << where << ", row " << r + 1 << " column " << c + 1;
        for (int c = messageColumn; c < after; ++c)
            EXPECT_EQ(end.screen.cells[messageRow][c], s.screen.cells[messageRow][c]) << where << ", column " << c + 1;
        std::string shown;
        for (int c = after; c < after + 2; ++c)
            shown += char(end.screen.cells[messageRow][c].character);
        EXPECT_EQ(shown, "^C") << where;
        EXPECT_EQ(int(end.exitType), 0) << "not a normal end (INT 21h 4Dh AH)";
        DosboxRun::expectVectorsHandedBack(result);
    }
}

// The toolchain by itself: DOS text output and an exit code.
TEST(DosToolchain, ProgramPrintsAndEndsWithItsCode) {
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    mkdir((directory + "/d").c_str(), 0755);
    mkdir((directory + "/home").c_str(), 0755);
    ASSERT_TRUE(DosboxRun::copyFile(std::string(DOS_TOOLS_DIR) + "/HELLO.COM", directory + "/d/HELLO.COM"));
    ASSERT_TRUE(DosboxRun::writeFile(directory + "/dosbox.conf",
                          "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[autoexec]\n@echo off\n"
                          "mount d \"" + directory + "/d\"\nd:\nhello > out.txt\n"
                          "if errorlevel 42 if not errorlevel 43 echo 42>>exit.txt\nexit\n"));
    std::string failure;
    ASSERT_TRUE(DosboxRun::runDosbox(directory, failure)) << failure;
    std::string out, code;
    EXPECT_TRUE(Scenarios::readWholeFile(directory + "/d/OUT.TXT", out));
    EXPECT_EQ(out, "Hello from DOS\r\n");
    EXPECT_TRUE(Scenarios::readWholeFile(directory + "/d/EXIT.TXT", code));
    EXPECT_EQ(code, "42\r\n");
}

}  // namespace
