// Saves that fail part-way: each shows "Error saving PEL.CFG", ends with
// exit code 1, and leaves the PEL.CFG that was there byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/memory_run.h"

namespace {

const std::string oldFile = [] {
    const uint8_t values[5] = {2, 14, 4, 15, 12};
    return Scenarios::schemeFileBytes(values);
}();

// What the child process reports back as its exit status.
enum ChildResult { Shown = 0, NotShown = 10, WrongExit = 11, Skipped = 12, SetupFailed = 13, OldFileDamaged = 14 };

bool failureDisplayShown(const MemoryRun::Result& r) {
    const char* message = "Error saving PEL.CFG";
    for (int i = 0; i < 20; ++i) {
        const Scenarios::Cell cell = r.screen.cells[23][28 + i];
        if (cell.character != static_cast<uint8_t>(message[i]) || cell.attribute != 0x4F)
            return false;
    }
    for (int c = 48; c < 80; ++c)
        if (r.screen.cells[23][c].character != ' ' || r.screen.cells[23][c].attribute != 0x0F)
            return false;
    return r.cursorColumn == 49 && r.cursorRow == 24 && r.cursorVisible();
}

// Runs the program on the in-memory console in `directory` with the keys
// C S, in a child process, after `prepare` has set up the fault there.
template <typename Prepare>
int saveInChild(const std::string& directory, Prepare prepare) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(SetupFailed);
        const int prepared = prepare();
        if (prepared != 0)
            _exit(prepared);
        Scenarios::Scenario s;
        s.keys = {{Scenarios::Key::Character, 'c'}, {Scenarios::Key::Character, 'S'}};
        const MemoryRun::Result r = MemoryRun::run(s);
        if (r.exitCode != 1)
            _exit(WrongExit);
        // Checked here as well: a fault set up in a mount of the child's own
        // is out of the parent's sight.
        std::string bytes;
        if (!Scenarios::readWholeFile("PEL.CFG", bytes) || bytes != oldFile)
            _exit(OldFileDamaged);
        _exit(failureDisplayShown(r) ? Shown : NotShown);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Root may write anywhere: permission faults need an ordinary user.
int becomeOrdinaryUser() {
    if (geteuid() != 0)
        return 0;
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return SetupFailed;
    return 0;
}

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        directory = Scenarios::makeTemporaryDirectory();
        chmod(directory.c_str(), 0777);
        const std::string path = directory + "/PEL.CFG";
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(oldFile.data(), 1, oldFile.size(), f);
        fclose(f);
    }
    void TearDown() override {
        chmod(directory.c_str(), 0700);
        Scenarios::removeDirectory(directory);
    }
    void expectOldFileWholeAndAlone() {
        std::string bytes;
        ASSERT_TRUE(Scenarios::readWholeFile(directory + "/PEL.CFG", bytes));
        EXPECT_EQ(bytes, oldFile);
        EXPECT_EQ(Scenarios::strayFiles(directory), "") << "a temporary file was left behind";
    }
    std::string directory;
};

TEST_F(SaveFaults, FileSizeLimitReachedDuringTheWrite) {
    const int result = saveInChild(directory, [] {
        signal(SIGXFSZ, SIG_IGN);   // the write then fails with EFBIG
        const rlimit limit{100, 100};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : int(SetupFailed);
    });
    EXPECT_EQ(result, Shown);
    expectOldFileWholeAndAlone();
}

TEST_F(SaveFaults, DiskFullOnASmallTmpfs) {
    const std::string dir = directory;
    const int result = saveInChild(directory, [dir] {
        // A private mount namespace, so the mount goes away with the child.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") != 0)
            return int(Skipped);
        if (chdir(dir.c_str()) != 0)
            return int(SetupFailed);
        // The old file, then a filler that leaves no room for a new one.
        FILE* f = fopen("PEL.CFG", "wb");
        if (!f)
            return int(SetupFailed);
        fwrite(oldFile.data(), 1, oldFile.size(), f);
        fclose(f);
        f = fopen("filler", "wb");
        static char block[4096];
        while (f && fwrite(block, 1, sizeof block, f) == sizeof block && fflush(f) == 0) {
        }
        if (f)
            fclose(f);
        return 0;
    });
    if (result == Skipped)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    EXPECT_EQ(result, Shown);
}

TEST_F(SaveFaults, ReadOnlyDirectory) {
    chmod(directory.c_str(), 0555);
    EXPECT_EQ(saveInChild(directory, becomeOrdinaryUser), Shown);
    expectOldFileWholeAndAlone();
}

TEST_F(SaveFaults, FileNotWritableByTheUser) {
    // Writable by its owner only, and the program runs as someone else.
    ASSERT_EQ(chown((directory + "/PEL.CFG").c_str(), geteuid() == 0 ? 0 : geteuid(), -1), 0);
    chmod((directory + "/PEL.CFG").c_str(), geteuid() == 0 ? 0644 : 0444);
    EXPECT_EQ(saveInChild(directory, becomeOrdinaryUser), Shown);
    expectOldFileWholeAndAlone();
}

}  // namespace
