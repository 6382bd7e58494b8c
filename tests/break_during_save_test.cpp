// SPDX-License-Identifier: MIT
// A break (Ctrl-Break; on a terminal, Ctrl-C or a signal) that comes while
// a save is being written does not stop it. When the save succeeds, the run
// ends as after S: exit code 0, the new file, no "^C". When it fails, the
// failure display is shown whole, and then the break ends the run as a
// break does: "^C" after it, exit code 255, the old file. The break is
// raised from inside the file services, before and after each of their
// calls, on the in-memory console over real files.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/files.h"
#include "tests/support/memory_run.h"

namespace {

enum class Call { Begin, Write, Commit, Abandon };
// Where the save fails, or None; the device answers the failure as its
// contract says: -1, false, or false after putting the old file back.
enum class Failure { None, Begin, Write, Commit };

struct BreakingFiles {
    static inline Call breakAt;
    static inline bool breakAfter;
    static inline Failure failure;
    static inline int breaks;

    static void reached(Call call, bool after) {
        if (call == breakAt && after == breakAfter) {
            Memory::state().breakFlag = true;
            ++breaks;
        }
    }
    static const FileServices& real() { return Posix::fileServices(); }
    static int begin(const char* name) {
        reached(Call::Begin, false);
        const int handle = failure == Failure::Begin ? -1 : real().beginReplace(name);
        reached(Call::Begin, true);
        return handle;
    }
    static bool write(int handle, const uint8_t* data, uint16_t size) {
        reached(Call::Write, false);
        const bool written = failure != Failure::Write && real().write(handle, data, size);
        reached(Call::Write, true);
        return written;
    }
    static bool commit(int handle) {
        reached(Call::Commit, false);
        bool committed;
        if (failure == Failure::Commit) {
            real().abandonReplace(handle);
            committed = false;
        } else {
            committed = real().commitReplace(handle);
        }
        reached(Call::Commit, true);
        return committed;
    }
    static void abandon(int handle) {
        reached(Call::Abandon, false);
        real().abandonReplace(handle);
        reached(Call::Abandon, true);
    }
    static FileServices services() {
        FileServices files = real();
        files.beginReplace = begin;
        files.write = write;
        files.commitReplace = commit;
        files.abandonReplace = abandon;
        return files;
    }
};

const uint8_t oldValues[5] = {2, 14, 4, 15, 12}, newValues[5] = {3, 14, 4, 15, 12};
const std::string oldFile = Scenarios::schemeFileBytes(oldValues);
const std::string newFile = Scenarios::schemeFileBytes(newValues);

// C S over the old file, with or without a break at the chosen point.
MemoryRun::Result saveWith(Failure failure, bool withBreak, Call call = Call::Begin, bool after = false) {
    Scenarios::Scenario s;
    s.file = Scenarios::FileKind::Bytes;
    s.fileBytes = oldFile;
    Scenarios::writeStartFiles(s, ".");
    s.keys = {{Scenarios::Key::Character, 'c'}, {Scenarios::Key::Character, 'S'}};
    BreakingFiles::breakAt = withBreak ? call : Call(-1);
    BreakingFiles::breakAfter = after;
    BreakingFiles::failure = failure;
    BreakingFiles::breaks = 0;
    static FileServices files;
    files = BreakingFiles::services();
    return MemoryRun::run(s, &files);
}

TEST(BreakDuringASave, TheSaveGoesOnAndTheBreakEndsOnlyAFailedOne) {
    struct Case {
        const char* what;
        Failure failure;
        Call call;
        bool after;
    };
    const Case cases[] = {
        {"saved, break before the replacement begins", Failure::None, Call::Begin, false},
        {"saved, break after the replacement begins", Failure::None, Call::Begin, true},
        {"saved, break before the write", Failure::None, Call::Write, false},
        {"saved, break after the write", Failure::None, Call::Write, true},
        {"saved, break before the commit", Failure::None, Call::Commit, false},
        {"saved, break after the commit", Failure::None, Call::Commit, true},
        {"no replacement, break before it is asked for", Failure::Begin, Call::Begin, false},
        {"no replacement, break after", Failure::Begin, Call::Begin, true},
        {"the write fails, break before it", Failure::Write, Call::Write, false},
        {"the write fails, break after it", Failure::Write, Call::Write, true},
        {"the write fails, break before the old file is kept", Failure::Write, Call::Abandon, false},
        {"the write fails, break after the old file is kept", Failure::Write, Call::Abandon, true},
        {"the commit fails, break before it", Failure::Commit, Call::Commit, false},
        {"the commit fails, break after it", Failure::Commit, Call::Commit, true},
    };
    const Scenarios::TemporaryWorkingDirectory folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same save without a break: what the user sees of it.
        const MemoryRun::Result plain = saveWith(c.failure, false);
        ASSERT_EQ(plain.exitCode, c.failure == Failure::None ? 0 : 1);

        const MemoryRun::Result broken = saveWith(c.failure, true, c.call, c.after);
        ASSERT_EQ(BreakingFiles::breaks, 1) << "the save never made that call";
        std::string bytes;
        ASSERT_TRUE(Scenarios::readWholeFile("PEL.CFG", bytes));
        EXPECT_EQ(Scenarios::strayFiles("."), "");
        if (c.failure == Failure::None) {
            EXPECT_EQ(broken.exitCode, 0);
            EXPECT_EQ(bytes, newFile);
            EXPECT_EQ(Scenarios::describeDifferences(plain.screen, broken.screen), "");
            EXPECT_TRUE(broken.cursorVisible());
            EXPECT_EQ(broken.cursorColumn, plain.cursorColumn);
            EXPECT_EQ(broken.cursorRow, plain.cursorRow);
        } else {
            EXPECT_EQ(broken.exitCode, 255);
            EXPECT_EQ(bytes, oldFile);
            // The whole failure display, and "^C" where its cursor stood
            // (column 49), in the colours the display ends with.
            Scenarios::Screen expected = plain.screen;
            ASSERT_EQ(plain.cursorColumn, 49);
            ASSERT_EQ(plain.cursorRow, 24);
            expected.cells[23][48] = {'^', 0x0F};
            expected.cells[23][49] = {'C', 0x0F};
            EXPECT_EQ(Scenarios::describeDifferences(expected, broken.screen), "");
            // On row 25, still hidden as the menu left it, as after any
            // break there: where a terminal has 24 rows it must show nothing.
            EXPECT_EQ(broken.cursorColumn, 1);
            EXPECT_EQ(broken.cursorRow, 25);
            EXPECT_FALSE(broken.cursorVisible());
        }
    }
}

}  // namespace
