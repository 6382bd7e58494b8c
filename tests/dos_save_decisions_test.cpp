// SPDX-License-Identifier: MIT
// The DOS save's decisions, on the host: platform/dos/files.cpp compiled
// against a disk of this file's own (Dos::fileCalls), which fails on cue,
// under the whole program on the in-memory console. The keys c S over an
// old PEL.CFG, or none; every fault a drive or a critical error answered
// Fail or Ignore can bring, at every call of the save, and two of them at
// every pair of its calls.
//
// The rule for every case: exit 0 and exactly the new PEL.CFG; or exit 1
// and the PEL.CFG that was there, byte for byte (or still none), with
// PEL.$$$ beside it holding the new content whole, or anything where
// deleting it failed; or, only where the save's own delete took the old
// file whole, exit 1 and the new content whole in PEL.$$$.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/file_calls.h"
#include "platform/dos/files.h"
#include "tests/support/save_decisions.h"

namespace {

// ------------------------------------------------------------ the disk

enum class Call { Open, Create, CreateNew, Read, Write, Length, Close, Remove, Rename, DiskSpace };
const char* const callNames[] = {"open",  "create", "createNew", "read",   "write",
                                 "length", "close", "remove",    "rename", "space"};

enum class Fault {
    None,
    Fail,      // the call fails: a critical error answered Fail (error 83)
    Ignore,    // a critical error answered Ignore: the call returns as if done, and nothing was done
    Short,     // a read or write moves half the bytes
    DiskFull,  // from this call on, no free cluster
};
const char* const faultNames[] = {"none", "fail", "ignore", "short", "full"};

constexpr int32_t failOnCriticalError = 83, fileNotFound = 2, accessDenied = 5, invalidHandle = 6, fileExists = 80;
constexpr size_t clusterSize = 512;

using SaveDecisions::oldFile;
std::string oldBytes;   // of the run under way

struct File {
    std::string bytes;
    bool readOnly = false, directory = false;
    size_t clusters = 0;   // allocated: a file keeps them until it is cut or deleted
    // Holds bytes the drive took without a cluster for them: read back from
    // its cache during the run, and not on the disk after it.
    bool unstored = false;
};

// What 36h answers: the truth; no such drive (AX FFFFh); the fixed figures
// of a drive that keeps its own count (a network drive, a folder mounted
// in DOSBox), plenty of room; or no free cluster, whatever there is.
enum class SpaceAnswer { True, NoSuchDrive, Plenty, NoneFree };

struct Handle {
    std::string name;
    size_t position = 0;
    bool writable = false;
};

// A fault at the nth call of the save (1-based; 0: none).
struct Injection {
    int at = 0;
    Fault fault = Fault::None;
};

struct Disk {
    std::map<std::string, File> files;
    std::map<uint16_t, Handle> handles;
    uint16_t nextHandle = 5;
    size_t freeClusters = 100;
    Injection faults[2];
    std::vector<Call> faultCalls;   // the calls they met, as they came
    // DOSBox's disk images take a write they have no cluster for as done,
    // where other drives write what fits and say so; nor does a write of
    // no bytes cut a file there.
    bool image = false;
    // The folder has no free entry: a new one takes a free cluster, and
    // without one the create fails.
    bool folderFull = false;
    SpaceAnswer spaceAnswer = SpaceAnswer::True;
    // A delete carried out took PEL.CFG while it held the old bytes: the
    // one way the old file may rightly be gone.
    bool oldFileDeleted = false;
    // The save's call that opened PEL.CFG for an overwrite in place
    // (1-based; 0: none).
    int inPlaceFrom = 0;
    // Every call, from the first create on: the save's calls.
    bool saveBegun = false;
    std::vector<Call> calls;
} disk;

// Counts the call and says which fault, if any, meets it.
Fault meet(Call call) {
    if (call == Call::Create)
        disk.saveBegun = true;
    if (!disk.saveBegun)
        return Fault::None;
    disk.calls.push_back(call);
    for (const Injection& injected : disk.faults) {
        if (injected.fault == Fault::None || injected.at != int(disk.calls.size()))
            continue;
        disk.faultCalls.push_back(call);
        if (injected.fault == Fault::DiskFull) {
            disk.freeClusters = 0;
            return Fault::None;
        }
        return injected.fault;
    }
    return Fault::None;
}

size_t clustersFor(size_t bytes) { return (bytes + clusterSize - 1) / clusterSize; }

void cut(File& file, size_t length) {
    file.bytes.resize(length);
    if (length <= file.clusters * clusterSize)
        file.unstored = false;
    const size_t keep = clustersFor(length);
    if (keep < file.clusters) {
        disk.freeClusters += file.clusters - keep;
        file.clusters = keep;
    }
}

int32_t fakeOpen(const char* name, uint8_t access) {
    meet(Call::Open);   // ignored: DOS carries the open out
    const auto found = disk.files.find(name);
    if (found == disk.files.end())
        return -fileNotFound;
    if (found->second.directory || (access != 0 && found->second.readOnly))
        return -accessDenied;
    if (access != 0 && found->first == "PEL.CFG" && disk.saveBegun && !disk.inPlaceFrom)
        disk.inPlaceFrom = int(disk.calls.size());
    disk.handles[disk.nextHandle] = Handle{name, 0, access != 0};
    return disk.nextHandle++;
}

// Ignored, DOS carries either create out.
int32_t create(const char* name, Call call) {
    const Fault fault = meet(call);
    if (fault == Fault::Fail)
        return -failOnCriticalError;
    auto found = disk.files.find(name);
    if (found != disk.files.end() && call == Call::CreateNew)
        return -fileExists;
    if (found != disk.files.end()) {
        if (found->second.directory || found->second.readOnly)
            return -accessDenied;
        cut(found->second, 0);
    } else {
        if (disk.folderFull) {
            if (disk.freeClusters == 0)
                return -accessDenied;
            --disk.freeClusters;   // the folder grows, by one cluster of entries
            disk.folderFull = false;
        }
        disk.files[name] = File{};
    }
    disk.handles[disk.nextHandle] = Handle{name, 0, true};
    return disk.nextHandle++;
}

int32_t fakeCreate(const char* name) { return create(name, Call::Create); }
int32_t fakeCreateNew(const char* name) { return create(name, Call::CreateNew); }

int32_t fakeRead(uint16_t handle, void* buffer, uint16_t size) {
    const Fault fault = meet(Call::Read);
    if (fault == Fault::Fail)
        return -failOnCriticalError;
    const auto h = disk.handles.find(handle);
    if (h == disk.handles.end())
        return -invalidHandle;
    if (fault == Fault::Ignore)
        return 0;
    const std::string& bytes = disk.files[h->second.name].bytes;
    size_t count = h->second.position < bytes.size() ? std::min<size_t>(size, bytes.size() - h->second.position) : 0;
    if (fault == Fault::Short)
        count /= 2;
    bytes.copy(static_cast<char*>(buffer), count, h->second.position);
    h->second.position += count;
    return int32_t(count);
}

int32_t fakeWrite(uint16_t handle, const void* data, uint16_t size) {
    const Fault fault = meet(Call::Write);
    if (fault == Fault::Fail)
        return -failOnCriticalError;
    const auto h = disk.handles.find(handle);
    if (h == disk.handles.end() || !h->second.writable)
        return h == disk.handles.end() ? -invalidHandle : -accessDenied;
    if (fault == Fault::Ignore)
        return size;
    File& file = disk.files[h->second.name];
    const size_t at = h->second.position;
    if (size == 0) {
        if (!disk.image)
            cut(file, at);
        return 0;
    }
    size_t count = fault == Fault::Short ? size / 2 : size;
    // What the clusters it has and the free ones can take; DOS writes that
    // much and reports the short count, or, on a drive that caches
    // writes, all of it as written.
    const size_t room = (file.clusters + disk.freeClusters) * clusterSize;
    if (disk.image && at + count > room)
        file.unstored = true;
    else
        count = at >= room ? 0 : std::min(count, room - at);
    if (at + count > file.bytes.size())
        file.bytes.resize(at + count);
    file.bytes.replace(at, count, static_cast<const char*>(data), count);
    const size_t needed = std::min(clustersFor(file.bytes.size()), file.clusters + disk.freeClusters);
    if (needed > file.clusters) {
        disk.freeClusters -= needed - file.clusters;
        file.clusters = needed;
    }
    h->second.position += count;
    return int32_t(count);
}

int32_t fakeLength(uint16_t handle) {
    const Fault fault = meet(Call::Length);
    if (fault == Fault::Fail)
        return -failOnCriticalError;
    const auto h = disk.handles.find(handle);
    if (h == disk.handles.end())
        return -invalidHandle;
    h->second.position = disk.files[h->second.name].bytes.size();
    return int32_t(h->second.position);
}

int32_t fakeClose(uint16_t handle) {
    const Fault fault = meet(Call::Close);
    // A close that fails (writing the directory entry) or is ignored still
    // gives the handle up; the data is on this disk as soon as written.
    if (!disk.handles.erase(handle))
        return -invalidHandle;
    return fault == Fault::Fail ? -failOnCriticalError : 0;
}

int32_t fakeRemove(const char* name) {
    const Fault fault = meet(Call::Remove);
    if (fault == Fault::Fail)
        return -failOnCriticalError;
    if (fault == Fault::Ignore)
        return 0;
    const auto found = disk.files.find(name);
    if (found == disk.files.end())
        return -fileNotFound;
    if (found->second.directory || found->second.readOnly)
        return -accessDenied;
    if (found->first == "PEL.CFG" && found->second.bytes == oldBytes)
        disk.oldFileDeleted = true;
    disk.freeClusters += found->second.clusters;
    disk.files.erase(found);
    disk.folderFull = false;   // its entry is free for the next
    return 0;
}

int32_t fakeRename(const char* from, const char* to) {
    const Fault fault = meet(Call::Rename);
    if (fault == Fault::Fail)
        return -failOnCriticalError;
    if (fault == Fault::Ignore)
        return 0;
    const auto found = disk.files.find(from);
    if (found == disk.files.end())
        return -fileNotFound;
    if (disk.files.count(to))
        return -accessDenied;
    disk.files[to] = found->second;
    disk.files.erase(from);
    return 0;
}

// A fault where DOS reads the FAT to count: no answer.
void fakeDiskSpace(Dos::DiskSpace& space) {
    const Fault fault = meet(Call::DiskSpace);
    space = {1, uint16_t(std::min<size_t>(disk.freeClusters, 0xFFFE)), uint16_t(clusterSize)};
    if (disk.spaceAnswer == SpaceAnswer::NoSuchDrive || fault == Fault::Fail || fault == Fault::Ignore)
        space.sectorsPerCluster = 0xFFFF;
    else if (disk.spaceAnswer == SpaceAnswer::Plenty)
        space.freeClusters = 16000;
    else if (disk.spaceAnswer == SpaceAnswer::NoneFree)
        space.freeClusters = 0;
}

// ------------------------------------------------------------- the runs

bool overOldFile;   // of the run under way

struct Outcome {
    int exitCode = -1;
    std::string pelCfg;    // "absent", "old", "new", or what it holds
    std::string pelTemp;   // the same for PEL.$$$
    std::vector<Call> calls;
    std::vector<Call> faultCalls;   // the calls the faults met
    bool oldFileDeleted = false;
    int inPlaceFrom = 0;
};

std::string describe(const char* name) {
    const auto found = disk.files.find(name);
    if (found != disk.files.end() && found->second.directory)
        return "a directory";
    if (found != disk.files.end() && found->second.unstored)
        return std::to_string(found->second.bytes.size()) + " bytes, not on the disk";
    if (found != disk.files.end() && overOldFile && found->second.bytes == oldBytes)
        return "old";
    return SaveDecisions::describe(found != disk.files.end(), found == disk.files.end() ? "" : found->second.bytes,
                                   overOldFile);
}

struct DiskSetup {
    bool oldPresent = true;
    size_t freeClusters = 100;
    bool temporaryReadOnly = false;   // a leftover PEL.$$$ that cannot be written
    std::string oldContent = oldFile();
    bool image = false, folderFull = false;
    SpaceAnswer spaceAnswer = SpaceAnswer::True;
};

Outcome runSave(const DiskSetup& setup, Injection first = {}, Injection second = {}) {
    disk = Disk{};
    overOldFile = setup.oldPresent;
    disk.freeClusters = setup.freeClusters;
    disk.image = setup.image;
    disk.folderFull = setup.folderFull;
    disk.spaceAnswer = setup.spaceAnswer;
    oldBytes = setup.oldContent;
    if (setup.oldPresent) {
        File& f = disk.files["PEL.CFG"];
        f.bytes = oldBytes;
        f.clusters = clustersFor(f.bytes.size());
    }
    if (setup.temporaryReadOnly) {
        File& f = disk.files["PEL.$$$"];
        f.bytes = "left over\r\n";
        f.readOnly = true;
        f.clusters = 1;
    }
    disk.faults[0] = first;
    disk.faults[1] = second;
    Outcome outcome;
    outcome.exitCode = SaveDecisions::runColourKeyAndSave(Dos::fileServices());
    outcome.pelCfg = describe("PEL.CFG");
    outcome.pelTemp = setup.temporaryReadOnly ? (disk.files["PEL.$$$"].bytes == "left over\r\n" ? "left over" : "changed")
                                              : describe("PEL.$$$");
    outcome.calls = disk.calls;
    outcome.faultCalls = disk.faultCalls;
    outcome.oldFileDeleted = disk.oldFileDeleted;
    outcome.inPlaceFrom = disk.inPlaceFrom;
    for (const auto& h : disk.handles)
        ADD_FAILURE() << "handle " << h.first << " of " << h.second.name << " left open";
    return outcome;
}

std::string callList(const std::vector<Call>& calls) { return SaveDecisions::callList(calls, callNames); }

// The rule above. The old file counts as gone only where the save's own
// delete took it whole: a PEL.CFG the save cut or emptied itself is lost,
// whatever PEL.$$$ holds.
std::string breaksTheRule(const DiskSetup& setup, const Outcome& o) {
    const std::string broken = SaveDecisions::breaksTheRule(setup.oldPresent, o.exitCode, o.pelCfg,
                                                            o.oldFileDeleted && o.pelTemp == "new");
    return broken.empty() ? "" : broken + ", PEL.$$$ " + o.pelTemp;
}

// The save's calls when nothing goes wrong, PEL.CFG there or not.
std::vector<Call> plainCalls(const DiskSetup& setup) { return runSave(setup).calls; }

// ------------------------------------------------------------ the tables

TEST(DosSaveDecisions, APlainSaveGoesThroughPelTemporary) {
    for (bool present : {true, false}) {
        DiskSetup setup;
        setup.oldPresent = present;
        const Outcome o = runSave(setup);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.pelCfg, "new");
        EXPECT_EQ(o.pelTemp, "absent");
        // Asked for room once made; written, cut, closed and read back
        // before the old file goes;
        // renamed and read back under the name.
        EXPECT_EQ(callList(o.calls), std::string("create space write write close open read close ") +
                                         (present ? "remove " : "") + "rename open read close")
            << (present ? "over an old file" : "no old file");
    }
}

// The faults by name: the first call of its kind in the save that meets
// it, PEL.CFG there or not, and what must come of it.
struct NamedCase {
    const char* name;
    Call call;
    int occurrence;   // the nth call of that kind in the save
    Fault fault;
    bool oldPresent;
    size_t freeClusters;
    bool temporaryReadOnly;   // the create of PEL.$$$ fails: the save goes in place
    int exitCode;
    const char* pelCfg;
    const char* pelTemp;
    // A second fault, at the nth call of its kind in the save that the
    // first one leaves.
    Call secondCall = Call::Open;
    int secondOccurrence = 0;
    Fault secondFault = Fault::None;
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

const NamedCase namedCases[] = {
    // No PEL.$$$: over the old file in place; with none, nothing to save into.
    {"create_fails", Call::Create, 1, Fault::Fail, true, 100, false, 0, "new", "absent"},
    {"create_fails_no_old_file", Call::Create, 1, Fault::Fail, false, 100, false, 1, "absent", "absent"},
    // PEL.$$$ not whole: it goes, and the old file is overwritten in place.
    {"write_short", Call::Write, 1, Fault::Short, true, 100, false, 0, "new", "absent"},
    {"write_short_no_old_file", Call::Write, 1, Fault::Short, false, 100, false, 1, "absent", "absent"},
    {"write_fails", Call::Write, 1, Fault::Fail, true, 100, false, 0, "new", "absent"},
    {"write_ignored", Call::Write, 1, Fault::Ignore, true, 100, false, 0, "new", "absent"},
    {"read_back_short", Call::Read, 1, Fault::Short, true, 100, false, 0, "new", "absent"},
    {"read_back_ignored", Call::Read, 1, Fault::Ignore, true, 100, false, 0, "new", "absent"},
    // The old file cannot go: it is overwritten in place.
    {"delete_fails", Call::Remove, 1, Fault::Fail, true, 100, false, 0, "new", "absent"},
    // An ignored delete leaves the old file, and the rename cannot go
    // over it: the old file, still whole, is overwritten in place, never
    // cut by a create; should that fail too, it is put back, and PEL.$$$
    // keeps the new content beside it.
    {"delete_ignored", Call::Remove, 1, Fault::Ignore, true, 100, false, 0, "new", "absent"},
    {"delete_ignored_then_write_fails", Call::Remove, 1, Fault::Ignore, true, 100, false, 1, "old", "new", Call::Write,
     3, Fault::Fail},
    {"delete_ignored_then_write_ignored", Call::Remove, 1, Fault::Ignore, true, 100, false, 1, "old", "new",
     Call::Write, 3, Fault::Ignore},
    {"rename_fails", Call::Rename, 1, Fault::Fail, true, 100, false, 0, "new", "absent"},
    {"rename_fails_no_old_file", Call::Rename, 1, Fault::Fail, false, 100, false, 0, "new", "absent"},
    // Returns as if done: only reading PEL.CFG back shows it is not there.
    {"rename_ignored", Call::Rename, 1, Fault::Ignore, true, 100, false, 0, "new", "absent"},
    {"rename_ignored_no_old_file", Call::Rename, 1, Fault::Ignore, false, 100, false, 0, "new", "absent"},
    // In place, the old file is read first, to be put back should the
    // overwrite fail: short or ignored, it could not be, so it is not
    // overwritten at all.
    {"in_place_old_file_read_short", Call::Read, 1, Fault::Short, true, 100, true, 1, "old", "left over"},
    {"in_place_old_file_read_ignored", Call::Read, 1, Fault::Ignore, true, 100, true, 1, "old", "left over"},
    {"in_place_old_file_read_fails", Call::Read, 1, Fault::Fail, true, 100, true, 1, "old", "left over"},
    // The overwrite itself fails: the old content is put back.
    {"in_place_write_short", Call::Write, 1, Fault::Short, true, 100, true, 1, "old", "left over"},
    {"in_place_write_ignored", Call::Write, 1, Fault::Ignore, true, 100, true, 1, "old", "left over"},
    {"in_place_read_back_short", Call::Read, 2, Fault::Short, true, 100, true, 1, "old", "left over"},
    {"in_place", Call::Read, 1, Fault::None, true, 100, true, 0, "new", "left over"},
    {"in_place_no_old_file", Call::Read, 1, Fault::None, false, 100, true, 1, "absent", "left over"},
    // A full disk: PEL.$$$ gets no cluster, PEL.CFG keeps its own.
    {"disk_full", Call::Create, 1, Fault::DiskFull, true, 100, false, 0, "new", "absent"},
    {"disk_full_no_old_file", Call::Create, 1, Fault::DiskFull, false, 100, false, 1, "absent", "absent"},
    {"disk_full_from_the_start", Call::Create, 1, Fault::None, true, 0, false, 0, "new", "absent"},
    // The disk fills once PEL.$$$ is whole: the rename needs no room.
    {"disk_full_at_the_delete", Call::Remove, 1, Fault::DiskFull, true, 100, false, 0, "new", "absent"},
    {"disk_full_at_the_rename", Call::Rename, 1, Fault::DiskFull, false, 100, false, 0, "new", "absent"},
};

class DosSaveFault : public ::testing::TestWithParam<NamedCase> {};

TEST_P(DosSaveFault, EndsAsTheTableSays) {
    const NamedCase& c = GetParam();
    DiskSetup setup;
    setup.oldPresent = c.oldPresent;
    setup.freeClusters = c.freeClusters;
    setup.temporaryReadOnly = c.temporaryReadOnly;
    // Where the nth call of that kind falls in the save, and then the
    // second fault's in the save the first one leaves.
    Injection first, second;
    if (c.fault != Fault::None) {
        const std::vector<Call> calls = plainCalls(setup);
        first = {SaveDecisions::whereIs(calls, c.call, c.occurrence), c.fault};
        ASSERT_GT(first.at, 0) << "the plain save makes no " << callNames[int(c.call)] << " number " << c.occurrence
                               << ": " << callList(calls);
    }
    if (c.secondFault != Fault::None) {
        const std::vector<Call> calls = runSave(setup, first).calls;
        second = {SaveDecisions::whereIs(calls, c.secondCall, c.secondOccurrence), c.secondFault};
        ASSERT_GT(second.at, first.at) << "after the first fault the save makes no " << callNames[int(c.secondCall)]
                                       << " number " << c.secondOccurrence << " after it: " << callList(calls);
    }
    const Outcome o = runSave(setup, first, second);
    EXPECT_EQ(o.exitCode, c.exitCode) << callList(o.calls);
    EXPECT_EQ(o.pelCfg, c.pelCfg) << callList(o.calls);
    EXPECT_EQ(o.pelTemp, c.pelTemp) << callList(o.calls);
    EXPECT_EQ(breaksTheRule(setup, o), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, DosSaveFault, ::testing::ValuesIn(namedCases),
                         [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

// Drives without faults, whose room only DOS's count of free clusters
// (36h) tells: where the new file has no cluster, it goes in place over
// the old one, or, with no old file (or an empty one, which has no
// cluster either), not at all. A DOSBox image takes the write as done and
// reads it back, and the file it leaves has nothing in it; nor can it cut
// a file, so that in place the new file must be as long as the old one.
// An answer only ever sends a save in place: one that cannot be true, or
// the fixed figures of a drive that counts its own, lead the usual way,
// where a write that does not fit comes back short.
struct DriveCase {
    const char* name;
    DiskSetup setup;
    int exitCode;
    const char* pelCfg;
    const char* pelTemp;
};

void PrintTo(const DriveCase& c, std::ostream* out) { *out << c.name; }

DiskSetup drive(bool oldPresent, size_t freeClusters, SpaceAnswer answer = SpaceAnswer::True) {
    DiskSetup setup;
    setup.oldPresent = oldPresent;
    setup.freeClusters = freeClusters;
    setup.spaceAnswer = answer;
    return setup;
}

DiskSetup image(bool oldPresent, size_t freeClusters, bool folderFull = false) {
    DiskSetup setup = drive(oldPresent, freeClusters);
    setup.image = true;
    setup.folderFull = folderFull;
    return setup;
}

DiskSetup withOldFile(DiskSetup setup, const std::string& bytes) {
    setup.oldContent = bytes;
    return setup;
}

// The old colours without the line the writer never writes: as long as
// the new file.
std::string sameLengthOldFile() {
    static const uint8_t values[5] = {2, 14, 4, 15, 12};
    return Scenarios::schemeFileBytes(values);
}

const DriveCase driveCases[] = {
    {"image_full", withOldFile(image(true, 0), sameLengthOldFile()), 0, "new", "absent"},
    {"image_full_old_file_longer", image(true, 0), 1, "old", "absent"},
    {"image_full_no_old_file", image(false, 0), 1, "absent", "absent"},
    {"image_full_old_file_empty", withOldFile(image(true, 0), ""), 1, "old", "absent"},
    {"image_one_cluster_free_no_old_file", image(false, 1), 0, "new", "absent"},
    // PEL.$$$'s entry takes the one free cluster for the folder, which had
    // no room for it.
    {"image_full_folder_one_cluster_free", withOldFile(image(true, 1, true), sameLengthOldFile()), 0, "new", "absent"},
    {"image_full_folder_one_cluster_free_no_old_file", image(false, 1, true), 1, "absent", "absent"},
    {"image_full_folder_no_cluster_free", withOldFile(image(true, 0, true), sameLengthOldFile()), 0, "new", "absent"},
    {"no_such_drive_on_a_full_disk", drive(true, 0, SpaceAnswer::NoSuchDrive), 0, "new", "absent"},
    {"fixed_figures_on_a_full_disk", drive(true, 0, SpaceAnswer::Plenty), 0, "new", "absent"},
    {"fixed_figures_on_a_full_disk_no_old_file", drive(false, 0, SpaceAnswer::Plenty), 1, "absent", "absent"},
    {"says_full_with_room", drive(true, 100, SpaceAnswer::NoneFree), 0, "new", "absent"},
    // What a wrong answer can cost: a save with nothing to overwrite.
    {"says_full_with_room_no_old_file", drive(false, 100, SpaceAnswer::NoneFree), 1, "absent", "absent"},
    {"says_full_with_room_old_file_empty", withOldFile(drive(true, 100, SpaceAnswer::NoneFree), ""), 1, "old", "absent"},
};

class DosSaveOnDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DosSaveOnDrive, EndsAsTheTableSays) {
    const DriveCase& c = GetParam();
    const Outcome o = runSave(c.setup);
    EXPECT_EQ(o.exitCode, c.exitCode) << callList(o.calls);
    EXPECT_EQ(o.pelCfg, c.pelCfg) << callList(o.calls);
    EXPECT_EQ(o.pelTemp, c.pelTemp) << callList(o.calls);
    EXPECT_EQ(breaksTheRule(c.setup, o), "");
}

INSTANTIATE_TEST_SUITE_P(Drives, DosSaveOnDrive, ::testing::ValuesIn(driveCases),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// The disks the sweeps run on: over an old file and over none, with room
// and with room only for what is there, with PEL.$$$ free to make or a
// read-only leftover in the way.
template <typename Body>
void onEveryDisk(Body body) {
    for (bool present : {true, false})
        for (size_t room : {size_t{100}, size_t{0}})
            for (bool readOnlyTemporary : {false, true}) {
                DiskSetup setup;
                setup.oldPresent = present;
                setup.freeClusters = room;
                setup.temporaryReadOnly = readOnlyTemporary;
                body(setup, std::string(present ? "over an old file" : "no old file") + (room ? "" : "; no free cluster") +
                                (readOnlyTemporary ? "; PEL.$$$ read-only" : ""));
            }
}

const Fault sweptFaults[] = {Fault::Fail, Fault::Ignore, Fault::Short, Fault::DiskFull};

std::string injected(const Injection& i, const Outcome& o) {
    return std::string(faultNames[int(i.fault)]) + " at call " + std::to_string(i.at) + " (" +
           callNames[int(o.calls[size_t(i.at) - 1])] + ")";
}

// What two faults may leave that one may not, as no save can help it:
// where both reads of PEL.CFG after the rename fail, the new file stays
// there unconfirmed (exit 1; the old one gone by the save's own delete,
// or none there); and once PEL.CFG is open to be overwritten in place,
// the old content is only in memory, so that a fault in the overwrite
// and one in putting it back may leave neither file.
bool twoFaultsMayLeave(const DiskSetup& setup, const Outcome& o, const Injection& first) {
    if (o.exitCode != 1)
        return false;
    if (o.pelCfg == "new" && (!setup.oldPresent || o.oldFileDeleted))
        return true;
    return o.inPlaceFrom && first.at >= o.inPlaceFrom;
}

// The rule, and what a save may leave in PEL.$$$: the new content whole,
// or anything where deleting it failed.
void expectKept(const DiskSetup& setup, const Outcome& o, const std::string& where, bool mayLeave = false) {
    if (!mayLeave) {
        EXPECT_EQ(breaksTheRule(setup, o), "") << where;
    }
    const bool removeFailed = std::find(o.faultCalls.begin(), o.faultCalls.end(), Call::Remove) != o.faultCalls.end();
    if (!setup.temporaryReadOnly && o.pelTemp != "absent" && !removeFailed) {
        EXPECT_EQ(o.pelTemp, "new") << where;
    }
}

// Every fault at every call of the save.
TEST(DosSaveDecisions, EveryFaultAtEveryCallKeepsTheRule) {
    onEveryDisk([](const DiskSetup& setup, const std::string& disk) {
        for (Fault fault : sweptFaults)
            // Up to the last call the save makes with this fault.
            for (int at = 1;; ++at) {
                const Outcome o = runSave(setup, {at, fault});
                if (size_t(at) > o.calls.size())
                    break;
                expectKept(setup, o, injected({at, fault}, o) + " of " + callList(o.calls) + "; " + disk);
            }
    });
}

// Two faults in one save, at every pair of its calls: a disk that fails
// twice, or a call answered Ignore that sends the save down a path where
// the next call fails.
TEST(DosSaveDecisions, TwoFaultsAtEveryPairOfCallsKeepTheRule) {
    onEveryDisk([](const DiskSetup& setup, const std::string& disk) {
        for (Fault firstFault : sweptFaults)
            for (int firstAt = 1;; ++firstAt) {
                const Injection first{firstAt, firstFault};
                const size_t callsAfterFirst = runSave(setup, first).calls.size();
                if (size_t(firstAt) > callsAfterFirst)
                    break;
                for (Fault secondFault : sweptFaults)
                    for (int secondAt = firstAt + 1;; ++secondAt) {
                        const Injection second{secondAt, secondFault};
                        const Outcome o = runSave(setup, first, second);
                        if (size_t(secondAt) > o.calls.size())
                            break;
                        expectKept(setup, o,
                                   injected(first, o) + ", " + injected(second, o) + " of " + callList(o.calls) +
                                       "; " + disk,
                                   twoFaultsMayLeave(setup, o, first));
                    }
            }
    });
}

}  // namespace

// The disk above, as the DOS file services see it.
namespace Dos {
const FileCalls fileCalls = {fakeOpen,  fakeCreate, fakeCreateNew, fakeRead,   fakeWrite,
                             fakeLength, fakeClose, fakeRemove,    fakeRename, fakeDiskSpace};
}  // namespace Dos
