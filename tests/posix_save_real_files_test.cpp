// SPDX-License-Identifier: MIT
// The POSIX save on real files, as real users: writes stopped by a file size
// limit (RLIMIT_FSIZE) and by a full tmpfs (mounted in a namespace of the
// child's own), folders and files the user cannot write (root drops to
// nobody), links, owners, groups and modes that root sets up, and two saves
// in place at once; each run in a child process. A save that fails shows
// "Error saving PEL.CFG", ends with exit code 1, and leaves the PEL.CFG that
// was there byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/files.h"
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

// What a run in a child process saw: set up in the child, so that a mount
// or a dropped privilege of its own goes away with it.
struct Outcome {
    int prepared = SetupFailed;   // what `prepare` answered; 0: the run took place
    int exitCode = -1;
    bool failureShown = false;
    std::string reason;   // why the save failed, as the program keeps it; "" for none
    bool fileRead = false;
    std::string file;     // PEL.CFG as the child saw it after the run
};

// Runs the program on the in-memory console in `directory` with the keys
// C S, in a child process, after `prepare` has set up the fault there.
template <typename Prepare>
Outcome runSaveInChild(const std::string& directory, Prepare prepare) {
    struct Report {
        int prepared, exitCode, failureShown, fileRead;
        char reason[128];
        unsigned fileLength;
        char file[1024];
    };
    int channel[2];
    if (pipe(channel) != 0)
        return Outcome{};
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        Report report = {};
        report.prepared = chdir(directory.c_str()) == 0 ? prepare() : int(SetupFailed);
        if (report.prepared == 0) {
            Scenarios::Scenario s;
            s.keys = {{Scenarios::Key::Character, 'c'}, {Scenarios::Key::Character, 'S'}};
            const MemoryRun::Result r = MemoryRun::run(s);
            report.exitCode = r.exitCode;
            report.failureShown = failureDisplayShown(r);
            snprintf(report.reason, sizeof report.reason, "%s", Posix::saveFailure() ? Posix::saveFailure() : "");
            const int fd = open("PEL.CFG", O_RDONLY | O_NONBLOCK);
            struct stat found;
            if (fd >= 0 && fstat(fd, &found) == 0 && S_ISREG(found.st_mode)) {
                const ssize_t n = read(fd, report.file, sizeof report.file);
                report.fileRead = n >= 0;
                report.fileLength = n > 0 ? static_cast<unsigned>(n) : 0;
            }
            if (fd >= 0)
                close(fd);
        }
        const bool sent = write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(sent ? 0 : SetupFailed);
    }
    close(channel[1]);
    Report report = {};
    size_t got = 0;
    ssize_t n;
    while (got < sizeof report && (n = read(channel[0], reinterpret_cast<char*>(&report) + got, sizeof report - got)) > 0)
        got += static_cast<size_t>(n);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    if (got != sizeof report)
        return outcome;
    outcome.prepared = report.prepared;
    outcome.exitCode = report.exitCode;
    outcome.failureShown = report.failureShown != 0;
    outcome.reason = report.reason;
    outcome.fileRead = report.fileRead != 0;
    outcome.file.assign(report.file, report.fileLength);
    return outcome;
}

template <typename Prepare>
int saveInChild(const std::string& directory, Prepare prepare) {
    const Outcome outcome = runSaveInChild(directory, prepare);
    if (outcome.prepared != 0)
        return outcome.prepared;
    if (outcome.exitCode != 1)
        return WrongExit;
    // Checked in the child as well: a fault set up in a mount of the
    // child's own is out of the parent's sight.
    if (!outcome.fileRead || outcome.file != oldFile)
        return OldFileDamaged;
    return outcome.failureShown ? Shown : NotShown;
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
    // With a file the user may write, the save goes in place instead
    // (SaveKeepsOwners); root's file is not the dropped user's to write.
    if (geteuid() != 0)
        chmod((directory + "/PEL.CFG").c_str(), 0444);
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

const std::string newFile = [] {
    const uint8_t values[5] = {3, 14, 4, 15, 12};   // after the key C
    return Scenarios::schemeFileBytes(values);
}();

// Drops root for good, to the user and groups given (setgroups: Linux).
int becomeUser(uid_t user, std::vector<gid_t> groups) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(groups[0]) != 0 || setuid(user) != 0)
        return SetupFailed;
    return 0;
}

constexpr uid_t nobody = 65534, someoneElse = 4343;
constexpr gid_t nogroup = 65534, sharedGroup = 4242, strangersGroup = 4444;

void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string fileAt(const std::string& path) {
    std::string bytes;
    return Scenarios::readWholeFile(path, bytes) ? bytes : "(missing)";
}

std::string linkAt(const std::string& path) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n < 0 ? "(not a link)" : std::string(target, static_cast<size_t>(n));
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

class RootSetsUp : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "setting up files of other users needs root";
        directory = Scenarios::makeTemporaryDirectory();
        chmod(directory.c_str(), 0777);
    }
    void TearDown() override {
        if (!directory.empty())
            Scenarios::removeDirectory(directory);
    }
    std::string at(const char* name) const { return directory + "/" + name; }
    std::string directory;
};

// A PEL.CFG that is a link: saved through where the links are the user's own,
// refused where anyone else owns one.
class SaveThroughLinks : public RootSetsUp {};

TEST_F(SaveThroughLinks, OwnLinksAreFollowedOthersAreNot) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> links;   // name in the folder, what it points to
        std::vector<const char*> ownedByOthers;
        const char* target;   // the file that takes the save; nullptr: the save fails
    };
    const std::string absolute = directory + "/real/colours.cfg";
    const Case cases[] = {
        {"a relative link", {{"PEL.CFG", "real/colours.cfg"}}, {}, "real/colours.cfg"},
        {"an absolute link", {{"PEL.CFG", absolute}}, {}, "real/colours.cfg"},
        {"a link to a link, relative to its own folder", {{"PEL.CFG", "real/step"}, {"real/step", "colours.cfg"}}, {},
         "real/colours.cfg"},
        {"a link to a file not made yet", {{"PEL.CFG", "real/new.cfg"}}, {}, "real/new.cfg"},
        {"a link that another user owns", {{"PEL.CFG", "real/colours.cfg"}}, {"PEL.CFG"}, nullptr},
        {"an own link to a link that another user owns", {{"PEL.CFG", "real/step"}, {"real/step", "colours.cfg"}},
         {"real/step"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenarios::removeDirectory(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(at("real").c_str(), 0777), 0);
        writeFile(at("real/colours.cfg"), oldFile);
        for (const auto& link : c.links)
            ASSERT_EQ(symlink(link.second.c_str(), at(link.first).c_str()), 0);
        for (const char* name : c.ownedByOthers)
            ASSERT_EQ(lchown(at(name).c_str(), nobody, nogroup), 0);

        const Outcome outcome = runSaveInChild(directory, [] { return 0; });
        ASSERT_EQ(outcome.prepared, 0);
        for (const auto& link : c.links)
            EXPECT_EQ(linkAt(at(link.first)), link.second) << "the link " << link.first << " changed";
        std::set<std::string> expectedThere = {"colours.cfg"};
        if (c.target)
            expectedThere.insert(c.target + std::strlen("real/"));
        if (c.links.size() > 1)
            expectedThere.insert("step");
        EXPECT_EQ(namesIn(at("real")), expectedThere) << "a temporary file was left beside the target";
        if (c.target) {
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_EQ(outcome.reason, "");
            if (std::string(c.target) == "real/colours.cfg") {
                EXPECT_EQ(fileAt(at(c.target)), newFile);
            } else {
                // Nothing to load through the link: the defaults, then C.
                const uint8_t values[5] = {1, 7, 1, 7, 15};
                EXPECT_EQ(fileAt(at(c.target)), Scenarios::schemeFileBytes(values));
                EXPECT_EQ(fileAt(at("real/colours.cfg")), oldFile);
            }
        } else {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_TRUE(outcome.failureShown);
            EXPECT_EQ(outcome.reason, "it is a link that another user owns");
            EXPECT_EQ(fileAt(at("real/colours.cfg")), oldFile);
        }
        EXPECT_EQ(Scenarios::strayFiles(directory), "real ") << "a temporary file was left beside PEL.CFG";
    }
}

// The saved PEL.CFG has the owner, group and mode of the one it replaces;
// where a replacement could not keep them, it is overwritten in place.
class SaveKeepsOwners : public RootSetsUp {};

TEST_F(SaveKeepsOwners, OwnerGroupAndModeStay) {
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t runner;   // 0: root
        std::vector<gid_t> groups;
        mode_t folderMode;
        bool secondName;   // a hard link beside it
        bool inPlace;      // expected: the same file, not a new one
    };
    const Case cases[] = {
        {"root saves another user's file", nobody, nogroup, 0640, 0, {0}, 0777, false, false},
        {"a user saves their file in a group of theirs", nobody, sharedGroup, 0604, nobody, {nogroup, sharedGroup},
         0777, false, false},
        {"a user saves their file in a group not theirs", nobody, strangersGroup, 0666, nobody, {nogroup}, 0777,
         false, true},
        {"a user saves a shared file that another user owns", someoneElse, sharedGroup, 0664, nobody,
         {nogroup, sharedGroup}, 0777, false, true},
        {"a user saves their file in a folder they cannot write", nobody, nogroup, 0600, nobody, {nogroup}, 0755,
         false, true},
        {"a file with a second name", nobody, nogroup, 0644, nobody, {nogroup}, 0777, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenarios::removeDirectory(directory);
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        // An old file longer than the new one: the in-place save cuts it.
        writeFile(at("PEL.CFG"), oldFile + "and more lines\r\nthat the game never reads\r\n");
        ASSERT_EQ(chown(at("PEL.CFG").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(at("PEL.CFG").c_str(), c.mode), 0);
        if (c.secondName) {
            ASSERT_EQ(link(at("PEL.CFG").c_str(), at("second").c_str()), 0);
        }
        ASSERT_EQ(chmod(directory.c_str(), c.folderMode), 0);
        struct stat before, after;
        ASSERT_EQ(stat(at("PEL.CFG").c_str(), &before), 0);

        const uid_t runner = c.runner;
        const std::vector<gid_t> groups = c.groups;
        const Outcome outcome =
            runSaveInChild(directory, [runner, groups] { return runner ? becomeUser(runner, groups) : 0; });
        ASSERT_EQ(outcome.prepared, 0);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.reason;
        ASSERT_EQ(stat(at("PEL.CFG").c_str(), &after), 0);
        EXPECT_EQ(fileAt(at("PEL.CFG")), newFile);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << "replaced or overwritten, not as expected";
        if (c.secondName) {
            EXPECT_EQ(fileAt(at("second")), newFile);
        }
        EXPECT_EQ(Scenarios::strayFiles(directory), c.secondName ? "second " : "");
        chmod(directory.c_str(), 0700);
    }
}

// Saves that cannot be made, with the reason the program gives the user.
TEST_F(SaveFaults, WhyASaveFailed) {
    struct Case {
        const char* what;
        void (*arrange)(const std::string& directory);
        int error;   // the reason is this error's text
        bool needsRoot = false;   // to make a file that the user does not own
    };
    const Case cases[] = {
        {"a new file in a folder the user cannot write",
         [](const std::string& d) {
             unlink((d + "/PEL.CFG").c_str());
             chmod(d.c_str(), 0555);
         },
         EACCES},
        {"a file the user cannot write",
         [](const std::string& d) { chmod((d + "/PEL.CFG").c_str(), 0644); }, EACCES, true},
        {"a file with no write bits", [](const std::string& d) { chmod((d + "/PEL.CFG").c_str(), 0444); }, EACCES},
        {"a folder named PEL.CFG",
         [](const std::string& d) {
             unlink((d + "/PEL.CFG").c_str());
             mkdir((d + "/PEL.CFG").c_str(), 0777);
         },
         EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue;
        TearDown();
        SetUp();
        c.arrange(directory);
        const Outcome outcome = runSaveInChild(directory, becomeOrdinaryUser);
        ASSERT_EQ(outcome.prepared, 0);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.failureShown);
        EXPECT_EQ(outcome.reason, strerror(c.error));
        EXPECT_EQ(Scenarios::strayFiles(directory), "");
    }
}

// Overwritten in place and failing half-way: the old bytes go back.
TEST_F(SaveFaults, FileSizeLimitReachedDuringAnInPlaceWrite) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of the user's in a folder that is not needs root to set up";
    ASSERT_EQ(chown((directory + "/PEL.CFG").c_str(), nobody, nogroup), 0);
    chmod(directory.c_str(), 0755);
    const int result = saveInChild(directory, [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};   // within the old file: the write stops at byte 100
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return int(SetupFailed);
        return becomeUser(nobody, {nogroup});
    });
    EXPECT_EQ(result, Shown);
    expectOldFileWholeAndAlone();
}

// A PEL.CFG the user may write but not read, in a folder they cannot
// write: only an overwrite in place could save it, and that could not put
// the old bytes back. It is not made: the failure display, exit 1, the file
// untouched, with or without a write that would have stopped part-way.
TEST_F(SaveFaults, AFileThatCannotBeReadIsNotOverwrittenInPlace) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of the user's in a folder that is not needs root to set up";
    for (const long limit : {-1L, 100L}) {
        SCOPED_TRACE(limit < 0 ? "no file size limit" : "the write would stop at byte 100");
        TearDown();
        SetUp();
        ASSERT_EQ(chown((directory + "/PEL.CFG").c_str(), nobody, nogroup), 0);
        ASSERT_EQ(chmod((directory + "/PEL.CFG").c_str(), 0200), 0);
        chmod(directory.c_str(), 0755);
        const Outcome outcome = runSaveInChild(directory, [limit] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (limit >= 0 && setrlimit(RLIMIT_FSIZE, &size) != 0)
                return int(SetupFailed);
            return becomeUser(nobody, {nogroup});
        });
        ASSERT_EQ(outcome.prepared, 0);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.failureShown);
        EXPECT_NE(outcome.reason.find("cannot be read"), std::string::npos) << outcome.reason;
        expectOldFileWholeAndAlone();
        struct stat after;
        ASSERT_EQ(stat((directory + "/PEL.CFG").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0200u);
    }
}

// Two saves in place at the same moment (a second hard link forces them
// in place), one file a byte longer than the other: the file is always one
// of the two whole, never one with a byte of the other left after it.
// Each run starts from the defaults (L), so that what it saves does not
// depend on what its start-up read: that read may meet the other's save
// half done, which is no save mixing.
TEST_F(SaveFaults, TwoSavesInPlaceAtOnceNeverMix) {
    const uint8_t shortValues[5] = {3, 7, 1, 7, 15}, longValues[5] = {10, 7, 1, 7, 15};
    const std::string shorter = Scenarios::schemeFileBytes(shortValues), longer = Scenarios::schemeFileBytes(longValues);
    ASSERT_EQ(link((directory + "/PEL.CFG").c_str(), (directory + "/second-name").c_str()), 0);
    int mixed = 0, rounds = 0;
    for (; rounds < 150 && mixed == 0; ++rounds) {
        // From either file: from the shorter, a save that found it short
        // must still cut what the longer save wrote meanwhile.
        const bool fromLonger = rounds % 2 == 1;
        {
            FILE* f = fopen((directory + "/PEL.CFG").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            const std::string& start = fromLonger ? longer : shorter;
            fwrite(start.data(), 1, start.size(), f);
            fclose(f);
        }
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t savers[2];
        for (int which = 0; which < 2; ++which) {
            savers[which] = fork();
            ASSERT_GE(savers[which], 0);
            if (savers[which] == 0) {
                close(gate[1]);
                char go;
                if (chdir(directory.c_str()) != 0 || read(gate[0], &go, 1) != 0)
                    _exit(SetupFailed);
                Scenarios::Scenario s;
                // L, then C steps the main background from 0 to 3 (the
                // shorter file) or 10 (the longer).
                s.keys.push_back({Scenarios::Key::Character, 'l'});
                for (int i = 0; i < (which == 0 ? 3 : 10); ++i)
                    s.keys.push_back({Scenarios::Key::Character, 'c'});
                s.keys.push_back({Scenarios::Key::Character, 'S'});
                _exit(MemoryRun::run(s).exitCode);
            }
        }
        close(gate[0]);
        close(gate[1]);   // both go at once
        for (pid_t saver : savers) {
            int status = 0;
            waitpid(saver, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << rounds << ": a save failed";
        }
        std::string bytes;
        ASSERT_TRUE(Scenarios::readWholeFile(directory + "/PEL.CFG", bytes));
        if (bytes != shorter && bytes != longer) {
            ++mixed;
            ADD_FAILURE() << "round " << rounds << ": mixed:\n" << bytes;
        }
    }
    EXPECT_EQ(Scenarios::strayFiles(directory), "second-name ") << "a temporary file was left behind";
    std::printf("%d rounds, %d mixed\n", rounds, mixed);
}

}  // namespace
