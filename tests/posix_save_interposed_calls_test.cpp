// SPDX-License-Identifier: MIT
// The POSIX save with its system calls misbehaving, by symbol interposition,
// in ways a real disk seldom shows on demand: a folder's fsync failing or not
// supported, an fsync interrupted by a signal, a write that takes nothing or
// stops short. This program stands in for fsync and write themselves (the
// stand-ins pass every call through until a fault is armed), which is why it
// is a program of its own. ELF and Mach-O linkers both bind the file
// services' calls to them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files.h"
#include "tests/support/memory_run.h"

namespace {

struct Faults {
    int folderSyncError = 0;     // what an fsync of a folder answers
    int fileSyncError = 0;       // what an fsync of a file answers
    int syncInterruptions = 0;   // EINTR this many times first, for a file
    int shortWrite = 0;          // the first write to a file takes only this many bytes
    bool interruptAfterShort = false;   // and the next answers EINTR
    bool takeNothing = false;    // writes to a file after the short one take nothing
    int writesTakingNothing = 0;
} faults;

constexpr int endlessLoop = 1000;

bool armed = false;

bool isA(int fd, mode_t kind) {
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto realFsync = real<int (*)(int)>("fsync");
    if (armed && isA(fd, S_IFDIR) && faults.folderSyncError) {
        errno = faults.folderSyncError;
        return -1;
    }
    if (armed && isA(fd, S_IFREG)) {
        if (faults.syncInterruptions > 0) {
            --faults.syncInterruptions;
            errno = EINTR;
            return -1;
        }
        if (faults.fileSyncError) {
            errno = faults.fileSyncError;
            return -1;
        }
    }
    return realFsync(fd);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (armed && isA(fd, S_IFREG)) {
        if (faults.shortWrite > 0) {
            const size_t part = static_cast<size_t>(faults.shortWrite) < size ? static_cast<size_t>(faults.shortWrite) : size;
            faults.shortWrite = 0;
            return realWrite(fd, data, part);
        }
        if (faults.interruptAfterShort) {
            faults.interruptAfterShort = false;
            errno = EINTR;
            return -1;
        }
        if (faults.takeNothing) {
            // A caller that tries again for ever is stopped here.
            if (++faults.writesTakingNothing >= endlessLoop) {
                errno = EIO;
                return -1;
            }
            return 0;
        }
    }
    return realWrite(fd, data, size);
}

namespace {

const uint8_t oldValues[5] = {2, 14, 4, 15, 12}, newValues[5] = {3, 14, 4, 15, 12};
const std::string oldFile = Scenarios::schemeFileBytes(oldValues);
const std::string newFile = Scenarios::schemeFileBytes(newValues);

std::string fileAt(const std::string& path) {
    std::string bytes;
    return Scenarios::readWholeFile(path, bytes) ? bytes : "(missing)";
}

TEST(SystemCallFaults, EachStepOfTheSave) {
    struct Case {
        const char* what;
        Faults faults;
        bool inPlace;           // a second name makes the save overwrite the file
        int exitCode;
        const char* reason;     // nullptr: none; else the expected text
        bool newFileThere;
    };
    const char* const ioError = strerror(EIO);
    Faults folderBroken, folderCannot, folderNotSupported, interrupted, fileBroken, nothing, resumed, shortThenNothing;
    folderBroken.folderSyncError = EIO;
    folderCannot.folderSyncError = EINVAL;
    folderNotSupported.folderSyncError = ENOTSUP;
    interrupted.syncInterruptions = 3;
    fileBroken.fileSyncError = EIO;
    nothing.takeNothing = true;
    resumed.shortWrite = 7;
    resumed.interruptAfterShort = true;
    shortThenNothing.shortWrite = 50;
    shortThenNothing.takeNothing = true;
    const Case cases[] = {
        // The rename is done by then: the new file is there, but not for sure.
        {"the folder's fsync fails", folderBroken, false, 1, ioError, true},
        {"the folder's fsync answers EINVAL", folderCannot, false, 0, nullptr, true},
        {"the folder's fsync answers ENOTSUP", folderNotSupported, false, 0, nullptr, true},
        {"the file's fsync is interrupted three times", interrupted, false, 0, nullptr, true},
        {"the file's fsync fails", fileBroken, false, 1, ioError, false},
        {"a write takes nothing", nothing, false, 1, "the file system took no bytes", false},
        {"a write stops short, the next is interrupted", resumed, false, 0, nullptr, true},
        {"in place: the fsync fails", fileBroken, true, 1, ioError, false},
        {"in place: the fsync is interrupted three times", interrupted, true, 0, nullptr, true},
        {"in place: a write stops short, the next takes nothing", shortThenNothing, true, 1,
         "the file system took no bytes", false},
        {"in place: a write stops short, the next is interrupted", resumed, true, 0, nullptr, true},
    };
    const Scenarios::TemporaryWorkingDirectory folder;   // the program saves in the current one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenarios::Scenario s;
        s.file = Scenarios::FileKind::Bytes;
        s.fileBytes = oldFile;
        Scenarios::writeStartFiles(s, ".");
        if (c.inPlace) {
            ASSERT_EQ(link("PEL.CFG", "second"), 0);
        }
        struct stat before, after;
        ASSERT_EQ(stat("PEL.CFG", &before), 0);
        s.keys = {{Scenarios::Key::Character, 'c'}, {Scenarios::Key::Character, 'S'}};
        faults = c.faults;
        armed = true;
        const MemoryRun::Result r = MemoryRun::run(s);
        armed = false;
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_STREQ(Posix::saveFailure() ? Posix::saveFailure() : "(none)", c.reason ? c.reason : "(none)");
        EXPECT_LT(faults.writesTakingNothing, 2) << "a write that took nothing was tried again";
        const std::string expected = c.newFileThere ? newFile : oldFile;
        EXPECT_EQ(fileAt("PEL.CFG"), expected);
        ASSERT_EQ(stat("PEL.CFG", &after), 0);
        // A replacement that did not take place leaves the old file itself.
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace || !c.newFileThere);
        if (c.inPlace) {
            EXPECT_EQ(fileAt("second"), expected);
            unlink("second");
        }
        EXPECT_EQ(Scenarios::strayFiles("."), "") << "a temporary file was left behind";
        unlink("PEL.CFG");
    }
}

}  // namespace
