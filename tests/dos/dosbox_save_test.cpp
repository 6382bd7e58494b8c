// SPDX-License-Identifier: MIT
// Saves in DOSBox where the disk works against them: a full drive, a full
// floppy image, a leftover PEL.$$$ that cannot be written, writes that
// never reach the disk, and critical errors (INT 24h) on each DOS call of
// a save, one or two in a row.
//
// The rule for every case: either the failure display, exit code 1 and
// the old PEL.CFG byte for byte, or exit code 0, the screen of a plain
// save and exactly the new file; never exit code 0 with anything else.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "tests/dos/dosbox_runner.h"
#include "tests/dos/snapshot_format.h"
#include "tests/support/scenario.h"

namespace {

using DosboxRun::Machine;
using Scenarios::Scenario;

const std::vector<Scenario>& table() {
    static const std::vector<Scenario> scenarios = Scenarios::loadScenarios(PELCFG_SCENARIOS);
    return scenarios;
}

const Scenario* fromTable(const std::string& name) {
    for (const Scenario& s : table())
        if (s.name == name)
            return &s;
    ADD_FAILURE() << "no scenario " << name << " in the table";
    return nullptr;
}

// The keys L c S over an old file: what a failed save shows, and what a
// good one shows and writes (the defaults with the first colour moved on).
struct SaveCase {
    Scenario run;            // as it fails
    Scenario saved;          // as it succeeds
    std::string oldFile;
    bool oldPresent = true;   // else no PEL.CFG before the run, and none after a failed save
};

bool makeSaveCase(SaveCase& c) {
    const Scenario* failed = fromTable("save-over-read-only-file-fails");
    const Scenario* saved = fromTable("lower-case-save");
    if (!failed || !saved)
        return false;
    c.run = *failed;
    c.run.name = "save-against-the-disk";
    c.run.fileReadOnly = false;
    // The old colours, with a line after the eleventh that the reader
    // ignores and the writer never writes: no mix of the two files can
    // pass as either.
    const uint8_t values[5] = {2, 14, 4, 15, 12};
    c.oldFile = Scenarios::schemeFileBytes(values) + "Kept from the last save.\r\n";
    c.run.file = Scenarios::FileKind::Bytes;
    c.run.fileBytes = c.oldFile;
    c.saved = *saved;
    return true;
}

std::string describe(const SaveCase& c, bool present, const std::string& bytes) {
    if (!present)
        return c.oldPresent ? "absent" : "absent, as before";
    if (bytes == c.saved.savedBytes)
        return "the new file";
    if (bytes == c.oldFile)
        return "the old file";
    return std::to_string(bytes.size()) + " bytes of neither";
}

// PEL.CFG and PEL.$$$ after a run.
struct SavedFiles {
    bool present = false;
    std::string bytes;
    bool hasTemporary = false, temporaryIsDirectory = false;
    std::string temporary;
};

SavedFiles readFolder(const std::string& driveC) {
    SavedFiles files;
    files.present = Scenarios::readWholeFile(driveC + "/PEL.CFG", files.bytes);
    struct stat info;
    const std::string temporaryPath = driveC + "/PEL.$$$";
    files.temporaryIsDirectory = stat(temporaryPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    files.hasTemporary = !files.temporaryIsDirectory && Scenarios::readWholeFile(temporaryPath, files.temporary);
    return files;
}

// The rule above, for the run in result that left files. Returns a line
// that says what came of it.
std::string expectSavedOrKept(const SaveCase& c, const DosboxRun::Result& result, const SavedFiles& files) {
    const bool present = files.present;
    const std::string& saved = files.bytes;
    const DosboxRun::Snapshot& end = result.finished;
    const Scenario& expected = result.exitCode == 0 ? c.saved : c.run;
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << "exit code " << result.exitCode;
    EXPECT_EQ(describe(c, present, saved),
              result.exitCode == 0 ? "the new file" : c.oldPresent ? "the old file" : "absent, as before");
    EXPECT_EQ(Scenarios::describeDifferences(expected.screen, end.screen), "") << "exit code " << result.exitCode;
    EXPECT_EQ(int(end.cursorColumn), int(expected.cursorColumn));
    EXPECT_EQ(int(end.cursorRow), int(expected.cursorRow));
    EXPECT_EQ(int(end.exitType), 0) << "not a normal end (INT 21h 4Dh AH)";
    DosboxRun::expectVectorsHandedBack(result);
    return "exit " + std::to_string(result.exitCode) + ", PEL.CFG " + describe(c, present, saved) + ", PEL.$$$ " +
           (files.temporaryIsDirectory ? "a directory" : describe(c, files.hasTemporary, files.temporary)) +
           "; the save's calls " + DosboxRun::hexList(end.saveCalls);
}

std::string expectSavedOrKept(const SaveCase& c, const DosboxRun::Result& result, const std::string& driveC) {
    return expectSavedOrKept(c, result, readFolder(driveC));
}

// ------------------------------------------------------ a drive with no room

// A host tmpfs of four pages as drive C, the page being its cluster.
// DOSBox passes the host's "no space" on in its own way (writes taken
// into its buffers, a failing close ignored), as some real DOS drives
// report a cached write.
class SmallDrive {
public:
    explicit SmallDrive(const std::string& path) : path_(path) {
        mkdir(path.c_str(), 0755);
        if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=16k") == 0)
            mounted_ = true;
        else
            problem_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
    }
    ~SmallDrive() {
        if (mounted_)
            umount(path_.c_str());
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& problem() const { return problem_; }

    // FILLER.DAT takes all the room but `pages` pages, and then gives back
    // `bytes` at its end (a part of its last page, which stays taken);
    // false when it cannot.
    bool fill(int pages, int bytes) {
        const std::string filler = path_ + "/FILLER.DAT";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const std::string block(4096, 'F');
        off_t size = 0;
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
            size += n;
        const off_t keep = size - pages * 4096 - bytes;
        const bool cut = keep >= 0 && ftruncate(fd, keep) == 0;
        return close(fd) == 0 && cut && freePages() == pages;
    }

    int freePages() const {
        struct statvfs info;
        if (statvfs(path_.c_str(), &info) != 0)
            return -1;
        return static_cast<int>(info.f_bavail * info.f_frsize / 4096);
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string problem_;
};

struct DriveCase {
    const char* name;
    int freePages;
    int freeBytes;       // in the last page of the filler: under a cluster
    bool emptyOldFile;   // a PEL.CFG of 0 bytes holds no cluster to reuse
};

void PrintTo(const DriveCase& c, std::ostream* out) { *out << c.name; }

const DriveCase driveCases[] = {
    {"full", 0, 0, false},
    {"less_than_a_cluster_free", 0, 100, false},
    {"one_cluster_free", 1, 0, false},
    {"full_and_the_old_file_empty", 0, 0, true},
};

class DosboxSaveOnSmallDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DosboxSaveOnSmallDrive, SavesOrKeepsTheOldFile) {
    const DriveCase& drive = GetParam();
    SaveCase c;
    ASSERT_TRUE(makeSaveCase(c));
    if (drive.emptyOldFile) {
        c.oldFile.clear();
        c.run.fileBytes.clear();
    }
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    Machine machine;
    machine.driveC = directory + "/small";
    {
        SmallDrive small(machine.driveC);
        if (!small.mounted())
            GTEST_SKIP() << small.problem() << ": a full drive needs a small filesystem of its own";
        Scenarios::writeStartFiles(c.run, machine.driveC);
        ASSERT_TRUE(small.fill(drive.freePages, drive.freeBytes)) << "the filler left " << small.freePages() << " pages free";
        const DosboxRun::Result result = DosboxRun::run(c.run, machine, directory);
        ASSERT_EQ(result.failure, "") << "in " << directory;
        std::printf("Drive %s: %s\n", drive.name, expectSavedOrKept(c, result, machine.driveC).c_str());
        // A save that has room for its temporary file, or an old file to
        // overwrite, must succeed.
        if (drive.freePages > 0 || !drive.emptyOldFile) {
            EXPECT_EQ(result.exitCode, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, DosboxSaveOnSmallDrive, ::testing::ValuesIn(driveCases),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------- a full floppy image

// What a command prints on standard output; false where it fails.
bool runTool(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return status == 0;
}

// A 1.44 MB FAT12 image, made with mkfs.fat and filled with mtools, and
// read back with them after the run: what the game would find on it.
// DOSBox takes a write there that has no cluster for it as done, and the
// read-back comes from its cache; on the image, the file has nothing. Nor
// does it cut a file there at a write of no bytes, so that a save in
// place can only make PEL.CFG longer.
class FloppyImage {
public:
    FloppyImage(const std::string& directory) : directory_(directory), path_(directory + "/floppy.img") {
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
    }
    const std::string& path() const { return path_; }

    // PEL.CFG (where oldFile is given) in folder (empty: the root), after
    // filesBefore small files there; then a filler in the root that leaves
    // freeClusters clusters of 512 bytes free. "" when made, else why not.
    std::string make(const std::string& folder, int filesBefore, const std::string* oldFile, int freeClusters) {
        std::string said;
        if (!runTool(std::string(PELCFG_MKFS_FAT) + " -C '" + path_ + "' 1440", &said))
            return "mkfs.fat: " + said;
        if (!folder.empty() && !runTool("mmd -i '" + path_ + "' ::" + folder, &said))
            return "mmd: " + said;
        for (int i = 1; i <= filesBefore; ++i)
            if (!put("F" + std::to_string(i) + ".TXT", "x\r\n", folder, said))
                return said;
        if (oldFile && !put("PEL.CFG", *oldFile, folder, said))
            return said;
        if (!runTool("mdir -i '" + path_ + "' ::", &said))
            return "mdir: " + said;
        const size_t at = said.find(" bytes free");
        if (at == std::string::npos)
            return "mdir gives no free space: " + said;
        std::string digits;
        for (size_t i = said.rfind('\n', at) + 1; i < at; ++i)
            if (std::isdigit(static_cast<unsigned char>(said[i])))
                digits += said[i];
        const long long free = std::atoll(digits.c_str()) - 512LL * freeClusters;
        if (free < 0 || !put("FILLER.DAT", std::string(size_t(free), 'F'), "", said))
            return "the filler: " + said;
        if (!runTool("mdir -i '" + path_ + "' ::", &said) ||
            said.find(" " + std::to_string(512 * freeClusters) + " bytes free") == std::string::npos)
            return "the image is not filled as asked: " + said;
        return "";
    }

    // The file's bytes on the image, as mtype gives them; false where the
    // folder has no such file.
    bool read(const std::string& folder, const std::string& name, std::string& bytes) const {
        std::string listing;
        if (!runTool("mdir -b -i '" + path_ + "' ::" + folder, &listing) || listing.find("/" + name + "\n") == std::string::npos)
            return false;
        return runTool("mtype -i '" + path_ + "' '::" + (folder.empty() ? "" : folder + "/") + name + "'", &bytes);
    }

    SavedFiles files(const std::string& folder) const {
        SavedFiles f;
        f.present = read(folder, "PEL.CFG", f.bytes);
        f.hasTemporary = read(folder, "PEL.$$$", f.temporary);
        return f;
    }

private:
    bool put(const std::string& name, const std::string& bytes, const std::string& folder, std::string& said) {
        const std::string host = directory_ + "/" + name;
        if (!DosboxRun::writeFile(host, bytes)) {
            said = "cannot write " + host;
            return false;
        }
        const bool copied = runTool("mcopy -i '" + path_ + "' '" + host + "' '::" + (folder.empty() ? "" : folder + "/") +
                                        name + "'",
                                    &said);
        unlink(host.c_str());
        if (!copied)
            said = "mcopy " + name + ": " + said;
        return copied;
    }

    std::string directory_, path_;
};

struct FloppyCase {
    const char* name;
    // PEL.CFG before: not longer than the new one, longer (the run's usual
    // old file), empty, or none.
    enum { NotLonger, Longer, Empty, None } oldFile;
    bool fullFolder;    // in GAME, whose one cluster of entries is full
    int freeClusters;
    int exitCode;
};

void PrintTo(const FloppyCase& c, std::ostream* out) { *out << c.name; }

const FloppyCase floppyCases[] = {
    // No cluster for PEL.$$$: in place, over the old file's own cluster;
    // where the new file would be shorter, DOSBox cannot cut it, and the
    // old one is put back.
    {"full", FloppyCase::NotLonger, false, 0, 0},
    {"full_old_file_longer", FloppyCase::Longer, false, 0, 1},
    // Nothing to overwrite, and no room for anything else.
    {"full_no_old_file", FloppyCase::None, false, 0, 1},
    {"full_old_file_empty", FloppyCase::Empty, false, 0, 1},
    // One cluster, which the folder takes for PEL.$$$'s entry.
    {"full_folder_one_cluster_free_no_old_file", FloppyCase::None, true, 1, 1},
};

class DosboxSaveOnFloppyImage : public ::testing::TestWithParam<FloppyCase> {};

TEST_P(DosboxSaveOnFloppyImage, StoresWhatItSays) {
    const FloppyCase& floppy = GetParam();
    SaveCase c;
    ASSERT_TRUE(makeSaveCase(c));
    if (floppy.oldFile == FloppyCase::Empty)
        c.oldFile.clear();
    if (floppy.oldFile == FloppyCase::NotLonger) {
        const uint8_t values[5] = {0, 7, 1, 7, 9};
        c.oldFile = Scenarios::schemeFileBytes(values);
        ASSERT_LE(c.oldFile.size(), c.saved.savedBytes.size());
    }
    c.oldPresent = floppy.oldFile != FloppyCase::None;
    c.run.file = Scenarios::FileKind::None;   // on the image, not on drive C
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    FloppyImage image(directory);
    const std::string game = floppy.fullFolder ? "GAME" : "";
    // A cluster of 16 entries holds . and .. and 14 more.
    const int filesBefore = floppy.fullFolder ? 14 - (c.oldPresent ? 1 : 0) : 0;
    ASSERT_EQ(image.make(game, filesBefore, c.oldPresent ? &c.oldFile : nullptr, floppy.freeClusters), "");
    Machine machine;
    machine.floppyImage = image.path();
    machine.floppyFolder = game;
    const DosboxRun::Result result = DosboxRun::run(c.run, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    const std::string outcome = expectSavedOrKept(c, result, image.files(game));
    EXPECT_EQ(result.exitCode, floppy.exitCode) << outcome;
    std::printf("Floppy image, %s: %s\n", floppy.name, outcome.c_str());
}

INSTANTIATE_TEST_SUITE_P(Images, DosboxSaveOnFloppyImage, ::testing::ValuesIn(floppyCases),
                         [](const ::testing::TestParamInfo<FloppyCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------- a PEL.$$$ in the way

// A leftover PEL.$$$ that cannot be written over: the save goes in place.
struct LeftoverCase {
    const char* name;
    bool directory;   // else a read-only file
};

void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

const LeftoverCase leftoverCases[] = {{"read_only_file", false}, {"directory", true}};

class DosboxSaveOverLeftover : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(DosboxSaveOverLeftover, SavesInPlace) {
    const LeftoverCase& leftover = GetParam();
    SaveCase c;
    ASSERT_TRUE(makeSaveCase(c));
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    const std::string driveC = directory + "/c";
    mkdir(driveC.c_str(), 0755);
    const std::string temporary = driveC + "/PEL.$$$";
    if (leftover.directory) {
        ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
    } else {
        ASSERT_TRUE(DosboxRun::writeFile(temporary, "left over\r\n"));
        ASSERT_EQ(chmod(temporary.c_str(), 0444), 0);
    }
    Machine machine;
    machine.ordinaryUser = true;   // root could write the read-only file
    const DosboxRun::Result result = DosboxRun::run(c.run, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    std::printf("PEL.$$$ a %s: %s\n", leftover.name, expectSavedOrKept(c, result, driveC).c_str());
    EXPECT_EQ(result.exitCode, 0);
    // The save went in place around the leftover, which stays as it was.
    struct stat info;
    ASSERT_EQ(stat(temporary.c_str(), &info), 0) << "PEL.$$$ gone";
    EXPECT_EQ(S_ISDIR(info.st_mode), leftover.directory);
    std::string left;
    if (!leftover.directory) {
        EXPECT_TRUE(Scenarios::readWholeFile(temporary, left));
        EXPECT_EQ(left, "left over\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Leftovers, DosboxSaveOverLeftover, ::testing::ValuesIn(leftoverCases),
                         [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------ critical errors, INT 24h

// At every call of one DOS function in the save, a critical error; the
// program's handler answers, and FEEDKEYS does what DOS does with the
// answer. Ignore on a write drops it, so only the read-back can tell.
struct DiskErrorCase {
    const char* name;
    uint8_t function;   // INT 21h AH
    bool ignoreOnly;    // only Ignore allowed, else Fail, Retry and Ignore
    int exitCode;       // what the save must come to; -1: either outcome
    // A second error, as FEEDKEYS's option; the function it must meet,
    // after the first error, and the handler's answer there.
    const char* second = nullptr;
    uint8_t secondFunction = 0, secondReply = 0;
};

using Answers = Machine::Answers;

void PrintTo(const DiskErrorCase& c, std::ostream* out) { *out << c.name; }

const DiskErrorCase diskErrorCases[] = {
    // No temporary file: the old one is overwritten in place.
    {"create_fails", 0x3C, false, 0},
    // Nothing can be written, or nothing closed: the old file stays.
    {"write_fails", 0x40, false, 1},
    {"write_ignored", 0x40, true, 1},
    {"close_fails", 0x3E, false, 1},
    // DOSBox may or may not show a file's data before its close.
    {"close_ignored", 0x3E, true, -1},
    // The old file cannot be deleted: it is overwritten in place.
    {"delete_fails", 0x41, false, 0},
    // No rename: the new content is written under the name directly.
    {"rename_fails", 0x56, false, 0},
    // As if done, and not done: reading PEL.CFG back finds it missing,
    // and the content is written under the name directly.
    {"rename_ignored", 0x56, true, 0},
    // The old file stays, so the rename cannot take place: the same.
    {"delete_ignored", 0x41, true, 0},
    // Every read comes back empty: nothing reads back, and the old file,
    // which could not be read whole to be put back, is not overwritten.
    {"read_ignored", 0x3F, true, 1},
    // An ignored open or create: DOS carries on with what it has; here it
    // makes the call, so the save goes as usual.
    {"create_ignored", 0x3C, true, 0},
    {"open_ignored", 0x3D, true, 0},
    // Two in a row: every delete ignored, so that the rename finds the old
    // PEL.CFG still there; then the disk fails, or ignores its writes, from
    // the write after PEL.$$$'s two on. The old file, whole, must never be
    // cut: it stays as it was, and PEL.$$$ beside it.
    {"delete_ignored_then_write_fails", 0x41, true, 1, "/FAIL:40:3", 0x40, 3},
    {"delete_ignored_then_write_ignored", 0x41, true, 1, "/IGNORE:40:3", 0x40, 0},
};

class DosboxCriticalError : public ::testing::TestWithParam<DiskErrorCase> {};

TEST_P(DosboxCriticalError, SavesOrKeepsTheOldFileAndHandsBackTheVectors) {
    const DiskErrorCase& error = GetParam();
    SaveCase c;
    ASSERT_TRUE(makeSaveCase(c));
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    Machine machine;
    machine.diskErrorAtFunction = error.function;
    machine.answers = error.ignoreOnly ? Answers::IgnoreOnly : Answers::FailRetryIgnore;
    if (error.second)
        machine.secondSaveOption = error.second;
    const DosboxRun::Result result = DosboxRun::run(c.run, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    const DosboxRun::Snapshot& end = result.finished;
    // The error came, at a call of that function, or the case proves
    // nothing; and the handler answered as DOS allowed. So did the second.
    ASSERT_GT(int(end.criticalErrorAtCall), 0) << "the save made no such call; it made " << DosboxRun::hexList(end.saveCalls);
    if (size_t(end.criticalErrorAtCall) <= end.saveCalls.size()) {
        EXPECT_EQ(int(end.saveCalls[end.criticalErrorAtCall - 1]), int(error.function));
    }
    EXPECT_EQ(int(end.criticalErrorReply), error.ignoreOnly ? 0 : 3) << "INT 24h answer (0 Ignore, 3 Fail)";
    if (error.second) {
        ASSERT_GT(int(end.secondOptionAtCall), int(end.criticalErrorAtCall)) << DosboxRun::hexList(end.saveCalls);
        ASSERT_LE(size_t(end.secondOptionAtCall), end.saveCalls.size());
        EXPECT_EQ(int(end.saveCalls[end.secondOptionAtCall - 1]), int(error.secondFunction));
        EXPECT_EQ(int(end.secondOptionReply), int(error.secondReply)) << "INT 24h answer (0 Ignore, 3 Fail)";
    }
    const std::string outcome = expectSavedOrKept(c, result, directory + "/c");
    if (error.exitCode >= 0) {
        EXPECT_EQ(result.exitCode, error.exitCode);
    }
    // What a failure leaves beside PEL.CFG can only be the new content.
    std::string temporary;
    if (Scenarios::readWholeFile(directory + "/c/PEL.$$$", temporary)) {
        EXPECT_EQ(temporary, c.saved.savedBytes) << "PEL.$$$ left with " << temporary.size() << " bytes";
    }
    std::printf("Critical error, %s: %s(the first at call %d)\n", error.name, outcome.c_str(), end.criticalErrorAtCall);
}

INSTANTIATE_TEST_SUITE_P(EachCall, DosboxCriticalError, ::testing::ValuesIn(diskErrorCases),
                         [](const ::testing::TestParamInfo<DiskErrorCase>& info) { return std::string(info.param.name); });

// ----------------------------------- DOS ends the program: an Abort

// A critical error where only Retry is allowed: any other answer, and DOS
// ends the program itself, past everything the program does at its end.
// What it took must come back all the same, and the files be as a save
// that stopped there leaves them: the old PEL.CFG as it was, or (only
// between the delete and the rename) none and the new content whole in
// PEL.$$$.
struct AbortCase {
    const char* name;
    uint8_t function;
    bool inPlace;   // a read-only PEL.$$$ in the way: the save goes over PEL.CFG in place
};

void PrintTo(const AbortCase& c, std::ostream* out) { *out << c.name; }

const AbortCase abortCases[] = {
    {"create", 0x3C, false}, {"write", 0x40, false},  {"close", 0x3E, false}, {"open", 0x3D, false},
    {"read", 0x3F, false},   {"delete", 0x41, false}, {"rename", 0x56, false},
    {"in_place_open", 0x3D, true}, {"in_place_read", 0x3F, true}, {"in_place_length", 0x42, true},
    {"in_place_write", 0x40, true},
};

class DosboxAbort : public ::testing::TestWithParam<AbortCase> {};

TEST_P(DosboxAbort, HandsBackTheMachineAndKeepsAWholeFile) {
    const AbortCase& abort = GetParam();
    SaveCase c;
    ASSERT_TRUE(makeSaveCase(c));
    const Scenarios::TemporaryDirectory folder;
    const std::string& directory = folder.path;
    Machine machine;
    machine.diskErrorAtFunction = abort.function;
    machine.answers = Answers::RetryOnly;
    if (abort.inPlace) {
        const std::string driveC = directory + "/c";
        mkdir(driveC.c_str(), 0755);
        ASSERT_TRUE(DosboxRun::writeFile(driveC + "/PEL.$$$", "left over\r\n"));
        ASSERT_EQ(chmod((driveC + "/PEL.$$$").c_str(), 0444), 0);
        machine.ordinaryUser = true;   // root could write the read-only file
    }
    const DosboxRun::Result result = DosboxRun::run(c.run, machine, directory);
    ASSERT_EQ(result.failure, "") << "in " << directory;
    const DosboxRun::Snapshot& end = result.finished;
    ASSERT_GT(int(end.criticalErrorAtCall), 0) << "the save made no such call; it made " << DosboxRun::hexList(end.saveCalls);
    EXPECT_NE(int(end.criticalErrorReply), 1) << "Retry: the case proves nothing";
    ASSERT_EQ(result.exitCode, SnapshotFormat::abortExitCode) << "DOS did not end the program";
    DosboxRun::expectHandedBackAfterAbort(result);
    EXPECT_EQ(end.cursorShape, 0x0607) << std::hex << "the cursor left as " << end.cursorShape;
    std::string saved, temporary;
    const bool present = Scenarios::readWholeFile(directory + "/c/PEL.CFG", saved);
    const bool hasTemporary = Scenarios::readWholeFile(directory + "/c/PEL.$$$", temporary);
    const std::string outcome = "PEL.CFG " + describe(c, present, saved) + ", PEL.$$$ " + describe(c, hasTemporary, temporary);
    EXPECT_TRUE(outcome.rfind("PEL.CFG the old file", 0) == 0 || outcome == "PEL.CFG absent, PEL.$$$ the new file")
        << outcome;
    std::printf("Abort at the save's first %s: %s; the save's calls %s\n", abort.name, outcome.c_str(),
                DosboxRun::hexList(end.saveCalls).c_str());
}

INSTANTIATE_TEST_SUITE_P(EachCall, DosboxAbort, ::testing::ValuesIn(abortCases),
                         [](const ::testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- DOS 2

// DOS before 3.0 cannot fail a call after a critical error: refused at
// the start, in one line where the cursor stands, with nothing changed.
TEST(DosboxOldDos, IsRefusedWithOneLine) {
    for (int mode : {3, 1}) {
        SaveCase c;
        ASSERT_TRUE(makeSaveCase(c));
        c.run.mode = static_cast<uint8_t>(mode);
        const Scenarios::TemporaryDirectory folder;
        const std::string& directory = folder.path;
        Machine machine;
        machine.dosVersion = "2 11";
        const DosboxRun::Result result = DosboxRun::run(c.run, machine, directory);
        ASSERT_EQ(result.failure, "") << "in " << directory;
        const DosboxRun::Snapshot &start = result.started, &end = result.finished;
        EXPECT_EQ(result.exitCode, 1) << "mode " << mode;
        EXPECT_EQ(int(end.mode), mode) << "the video mode changed";
        std::string saved;
        ASSERT_TRUE(Scenarios::readWholeFile(directory + "/c/PEL.CFG", saved));
        EXPECT_EQ(saved, c.oldFile);
        EXPECT_EQ(Scenarios::strayFiles(directory + "/c"), "");
        EXPECT_EQ(end.breakVector, start.breakVector);
        EXPECT_TRUE(end.saveCalls.empty());
        if (mode == 3) {
            // The screen found, and the line below it from where the cursor stood.
            const std::string line = "Needs DOS 3.0 or later";
            const int row = c.run.startRow - 1, column = c.run.startColumn - 1;
            std::string shown;
            for (size_t i = 0; i < line.size(); ++i)
                shown += static_cast<char>(end.screen.cells[row][column + i].character);
            EXPECT_EQ(shown, line);
            for (int r = 0; r < row; ++r)
                for (int col = 0; col < 80; ++col)
                    EXPECT_EQ(end.screen.cells[r][col], c.run.found.cells[r][col]) << "row " << r + 1 << " column " << col + 1;
        }
    }
}

}  // namespace
