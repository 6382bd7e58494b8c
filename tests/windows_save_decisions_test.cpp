// SPDX-License-Identifier: MIT
// The Windows save's decisions, on the host: platform/windows/files.cpp
// compiled against a folder of this file's own (Windows::fileCalls), which
// fails on cue, under the whole program on the in-memory console. The keys
// c S over an old PEL.CFG, or none; a failure of each call of the save.
//
// The rule for every case: exit 0 and exactly the new PEL.CFG; or exit 1
// and the PEL.CFG that was there, byte for byte (or still none); or, only
// where the old file was already gone, exit 1 and the new content whole in
// the temporary file. No temporary file is left but that one, or one that
// could not be deleted.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/windows/file_calls.h"
#include "platform/windows/files.h"
#include "tests/support/save_decisions.h"

namespace {

using Windows::FileHandle;
using Windows::Found;

// ------------------------------------------------------------ the folder

enum class Call {
    FullPath, Find, TemporaryName, OpenTruncated, Write, Flush, Close, Deletable, Replace, MoveOver, Remove, Other
};
const char* const callNames[] = {"fullPath", "find",      "temporaryName", "openTruncated", "write",  "flush",
                                 "close",    "deletable", "replace",       "moveOver",      "remove", "other"};

enum class Fault {
    None,
    Fail,      // the call fails
    Short,     // a write takes half the bytes
    DiskFull,  // from this call on, the disk takes no more bytes
    // ReplaceFileW fails half-way, as it may without a backup name
    // (ERROR_UNABLE_TO_MOVE_REPLACEMENT): the old file gone, the new one
    // still under its own name.
    Partly,
    // The call is refused as another program's may be for a moment: access
    // denied, or a sharing violation.
    Denied,
    Shared,
};
const char* const faultNames[] = {"none", "fail", "short", "full", "partly", "denied", "shared"};

// The error codes the folder gives.
constexpr uint32_t fileNotFound = 2, generalFailure = 31, diskFull = 112, unableToMoveReplacement = 1176;

const std::wstring folderPath = L"C:\\GAME\\";

struct File {
    std::string bytes;
    bool readOnly = false;
};

struct OpenFile {
    std::wstring path;
    size_t position = 0;
    bool writable = false;
};

struct Folder {
    std::map<std::wstring, File> files;   // by whole path
    std::vector<OpenFile> open;           // a handle is its index + 1
    size_t room = 1 << 20;                // bytes the disk still takes
    int faultAt = 0;                      // the nth call of the save (1-based; 0: none)
    Fault fault = Fault::None;
    Call everyCall = Call::Other;         // and every call of this kind fails
    Fault everyFault = Fault::Fail;       // so
    // The next calls that another program's hold on PEL.CFG stops
    // (deletable, replace, moveOver) fail so.
    int heldCalls = 0;
    Fault heldFault = Fault::Denied;
    int breakAt = 0;                      // Ctrl-C comes with the nth call of the save
    bool saveBegun = false;
    std::vector<Call> calls;
    int temporaries = 0;
    uint32_t error = 0;                   // of the last call that failed
    uint32_t pausedMs = 0;
} folder;

uint32_t errorOf(Fault fault) {
    switch (fault) {
    case Fault::Denied: return Windows::accessDenied;
    case Fault::Shared: return Windows::sharingViolation;
    case Fault::Partly: return unableToMoveReplacement;
    default: return generalFailure;
    }
}

// A failure of the call, with its error code.
bool failed(uint32_t error) {
    folder.error = error;
    return false;
}

Fault meet(Call call) {
    if (call == Call::FullPath)
        folder.saveBegun = true;
    if (!folder.saveBegun)
        return Fault::None;
    folder.calls.push_back(call);
    if (int(folder.calls.size()) == folder.breakAt)
        Memory::state().breakFlag = true;
    if ((call == Call::Deletable || call == Call::Replace || call == Call::MoveOver) && folder.heldCalls > 0) {
        --folder.heldCalls;
        return folder.heldFault;
    }
    if (call == folder.everyCall)
        return folder.everyFault;
    if (int(folder.calls.size()) != folder.faultAt)
        return Fault::None;
    if (folder.fault == Fault::DiskFull) {
        folder.room = 0;
        return Fault::None;
    }
    return folder.fault;
}

// Whether the call fails as a whole (Short, DiskFull and Partly are the
// write's and the replace's own).
bool failsOn(Fault fault) { return fault == Fault::Fail || fault == Fault::Denied || fault == Fault::Shared; }

OpenFile* fileOf(FileHandle handle) {
    const size_t index = reinterpret_cast<size_t>(handle);
    return index >= 1 && index <= folder.open.size() && !folder.open[index - 1].path.empty() ? &folder.open[index - 1]
                                                                                              : nullptr;
}

FileHandle opened(const std::wstring& path, bool writable) {
    folder.open.push_back(OpenFile{path, 0, writable});
    return reinterpret_cast<FileHandle>(folder.open.size());
}

bool fakeWiden(const char* name, wchar_t* path) {
    size_t i = 0;
    for (; name[i]; ++i)
        path[i] = static_cast<unsigned char>(name[i]);
    path[i] = L'\0';
    return true;
}

size_t fakeFullPath(const wchar_t* path, wchar_t* full, wchar_t** namePart) {
    const Fault fault = meet(Call::FullPath);
    if (failsOn(fault)) {
        failed(errorOf(fault));
        return 0;
    }
    const std::wstring whole = folderPath + path;
    whole.copy(full, whole.size());
    full[whole.size()] = L'\0';
    *namePart = full + folderPath.size();
    return whole.size();
}

Found fakeFind(const wchar_t* path) {
    const Fault fault = meet(Call::Find);
    if (failsOn(fault)) {
        failed(errorOf(fault));
        return Found::Unknown;
    }
    const auto found = folder.files.find(path);
    if (found == folder.files.end())
        return Found::Missing;
    return found->second.readOnly ? Found::ReadOnly : Found::File;
}

FileHandle fakeOpenForReading(const wchar_t* path) {
    meet(Call::Other);
    return folder.files.count(folderPath + path) ? opened(folderPath + path, false) : Windows::noFile;
}

FileHandle fakeOpenTruncated(const wchar_t* path) {
    const Fault fault = meet(Call::OpenTruncated);
    if (failsOn(fault)) {
        failed(errorOf(fault));
        return Windows::noFile;
    }
    const auto found = folder.files.find(path);
    if (found == folder.files.end() || found->second.readOnly) {
        failed(found == folder.files.end() ? fileNotFound : Windows::accessDenied);
        return Windows::noFile;
    }
    found->second.bytes.clear();
    return opened(path, true);
}

bool fakeRead(FileHandle handle, void* buffer, uint32_t size, uint32_t* count) {
    meet(Call::Other);
    OpenFile* file = fileOf(handle);
    if (!file)
        return false;
    const std::string& bytes = folder.files[file->path].bytes;
    *count = uint32_t(bytes.copy(static_cast<char*>(buffer), size, std::min(file->position, bytes.size())));
    file->position += *count;
    return true;
}

bool fakeWrite(FileHandle handle, const void* data, uint32_t size, uint32_t* count) {
    const Fault fault = meet(Call::Write);
    *count = 0;
    OpenFile* file = fileOf(handle);
    if (failsOn(fault))
        return failed(errorOf(fault));
    if (!file || !file->writable || folder.room == 0)
        return failed(folder.room == 0 ? diskFull : Windows::accessDenied);
    uint32_t taken = fault == Fault::Short ? size / 2 : size;
    taken = uint32_t(std::min<size_t>(taken, folder.room));
    std::string& bytes = folder.files[file->path].bytes;
    if (file->position + taken > bytes.size())
        bytes.resize(file->position + taken);
    bytes.replace(file->position, taken, static_cast<const char*>(data), taken);
    file->position += taken;
    folder.room -= taken;
    *count = taken;
    return true;
}

bool fakeFlush(FileHandle handle) {
    const Fault fault = meet(Call::Flush);
    return failsOn(fault) ? failed(errorOf(fault)) : fileOf(handle) != nullptr;
}

bool fakeClose(FileHandle handle) {
    const Fault fault = meet(Call::Close);
    OpenFile* file = fileOf(handle);
    if (!file)
        return false;
    file->path.clear();   // the handle goes even where the close reports a failure
    return failsOn(fault) ? failed(errorOf(fault)) : true;
}

bool fakeTemporaryName(const wchar_t* in, wchar_t* name) {
    const Fault fault = meet(Call::TemporaryName);
    if (failsOn(fault))
        return failed(errorOf(fault));
    EXPECT_EQ(std::wstring(in), folderPath) << "the temporary file in another folder";
    const std::wstring path = std::wstring(in) + L"PEL" + std::to_wstring(++folder.temporaries) + L".TMP";
    folder.files[path] = File{};
    path.copy(name, path.size());
    name[path.size()] = L'\0';
    return true;
}

bool fakeRemove(const wchar_t* path) {
    const Fault fault = meet(Call::Remove);
    if (failsOn(fault))
        return failed(errorOf(fault));
    const auto found = folder.files.find(path);
    if (found == folder.files.end() || found->second.readOnly)
        return failed(found == folder.files.end() ? fileNotFound : Windows::accessDenied);
    folder.files.erase(found);
    return true;
}

bool fakeDeletable(const wchar_t* path) {
    const Fault fault = meet(Call::Deletable);
    if (failsOn(fault))
        return failed(errorOf(fault));
    return folder.files.count(path) ? true : failed(fileNotFound);
}

// Nothing changes where it fails (ERROR_UNABLE_TO_REMOVE_REPLACED), or,
// with Partly, the old file goes.
bool fakeReplace(const wchar_t* target, const wchar_t* replacement) {
    const Fault fault = meet(Call::Replace);
    if (failsOn(fault))
        return failed(errorOf(fault));
    const auto from = folder.files.find(replacement), to = folder.files.find(target);
    if (from == folder.files.end() || to == folder.files.end() || to->second.readOnly)
        return failed(Windows::accessDenied);
    if (fault == Fault::Partly) {
        folder.files.erase(to);
        return failed(errorOf(fault));
    }
    to->second.bytes = from->second.bytes;
    folder.files.erase(from);
    return true;
}

bool fakeMoveOver(const wchar_t* from, const wchar_t* to) {
    const Fault fault = meet(Call::MoveOver);
    if (failsOn(fault))
        return failed(errorOf(fault));
    const auto source = folder.files.find(from);
    const auto target = folder.files.find(to);
    if (source == folder.files.end() || (target != folder.files.end() && target->second.readOnly))
        return failed(source == folder.files.end() ? fileNotFound : Windows::accessDenied);
    const File moved = source->second;
    folder.files.erase(source);
    folder.files[to] = moved;
    return true;
}

uint32_t fakeLastError() { return folder.error; }

void fakePause(uint32_t milliseconds) { folder.pausedMs += milliseconds; }

// -------------------------------------------------------------- the runs

using SaveDecisions::oldFile;
std::string newFile;   // of the run under way

struct Outcome {
    int exitCode = -1;
    std::string pelCfg;   // "absent", "old", "new", or what it holds
    int temporariesLeft = 0;
    bool temporaryNew = false;   // one of them holds the new content
    std::vector<Call> calls;
    std::string reason;   // why the save failed: "error N", the words, or ""
    uint32_t pausedMs = 0;
    std::string row24;    // the screen's row 24, trailing blanks cut
};

std::string describe(bool overOldFile) {
    const auto found = folder.files.find(folderPath + L"PEL.CFG");
    return SaveDecisions::describe(found != folder.files.end(), found == folder.files.end() ? "" : found->second.bytes,
                                   overOldFile);
}

struct FolderSetup {
    bool oldPresent = true;
    bool oldReadOnly = false;
};

std::string screenRow(int row) {
    std::string text;
    for (const Cell& cell : Memory::state().cells[row])
        text += char(cell.character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The folder as set up and scripted, with the first call of the save 1.
Outcome runSave(const FolderSetup& setup, const Folder& script) {
    folder = script;
    newFile = SaveDecisions::newFile(setup.oldPresent);
    if (setup.oldPresent)
        folder.files[folderPath + L"PEL.CFG"] = File{oldFile(), setup.oldReadOnly};
    Outcome o;
    o.exitCode = SaveDecisions::runColourKeyAndSave(Windows::fileServices());
    uint32_t error = 0;
    const char* words = nullptr;
    if (Windows::saveFailure(error, words))
        o.reason = words ? words : "error " + std::to_string(error);
    o.pausedMs = folder.pausedMs;
    o.row24 = screenRow(23);
    o.pelCfg = describe(setup.oldPresent);
    for (const auto& f : folder.files)
        if (f.first != folderPath + L"PEL.CFG") {
            ++o.temporariesLeft;
            o.temporaryNew = o.temporaryNew || f.second.bytes == newFile;
        }
    o.calls = folder.calls;
    for (const OpenFile& f : folder.open)
        if (!f.path.empty())
            ADD_FAILURE() << "a handle left open";
    return o;
}

Outcome runSave(const FolderSetup& setup, int faultAt, Fault fault, Call everyCall = Call::Other) {
    Folder script;
    script.faultAt = faultAt;
    script.fault = fault;
    script.everyCall = everyCall;
    return runSave(setup, script);
}

std::string callList(const std::vector<Call>& calls) { return SaveDecisions::callList(calls, callNames); }

std::string breaksTheRule(const FolderSetup& setup, const Outcome& o) {
    return SaveDecisions::breaksTheRule(setup.oldPresent, o.exitCode, o.pelCfg, o.temporaryNew);
}

TEST(WindowsSaveDecisions, APlainSaveReplacesTheOldFile) {
    for (bool present : {true, false}) {
        FolderSetup setup;
        setup.oldPresent = present;
        const Outcome o = runSave(setup, 0, Fault::None);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.pelCfg, "new");
        EXPECT_EQ(o.temporariesLeft, 0);
        EXPECT_EQ(callList(o.calls), std::string("fullPath find temporaryName openTruncated write flush close ") +
                                         (present ? "deletable replace" : "find moveOver"));
    }
}

struct NamedCase {
    const char* name;
    Call call;       // its first call in the save fails, or every one with `every`
    Fault fault;
    bool every;
    bool oldPresent;
    int exitCode;
    const char* pelCfg;
    int temporariesLeft;
    const char* reason;   // what the line after the run says; "" none
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

const NamedCase namedCases[] = {
    {"no_temporary_name", Call::TemporaryName, Fault::Fail, false, true, 1, "old", 0, "error 31"},
    {"temporary_not_opened", Call::OpenTruncated, Fault::Fail, false, true, 1, "old", 0, "error 31"},
    {"write_fails", Call::Write, Fault::Fail, false, true, 1, "old", 0, "error 31"},
    {"write_fails_no_old_file", Call::Write, Fault::Fail, false, false, 1, "absent", 0, "error 31"},
    // WriteFile may take part of the bytes: the rest goes in the next call.
    {"write_short", Call::Write, Fault::Short, true, true, 1, "old", 0, "the disk took no more bytes"},
    {"write_short_once", Call::Write, Fault::Short, false, true, 0, "new", 0, ""},
    {"disk_full", Call::Write, Fault::DiskFull, false, true, 1, "old", 0, "error 112"},
    {"flush_fails", Call::Flush, Fault::Fail, false, true, 1, "old", 0, "error 31"},
    // ReplaceFileW left both files: a plain rename over the old one.
    {"replace_fails", Call::Replace, Fault::Fail, false, true, 0, "new", 0, ""},
    {"replace_and_move_fail", Call::Replace, Fault::Fail, false, true, 1, "old", 0, "error 31"},
    {"move_fails_no_old_file", Call::MoveOver, Fault::Fail, false, false, 1, "absent", 0, "error 31"},
    // The temporary file cannot be deleted after a failure: it stays, and
    // the old file too.
    {"flush_fails_and_no_delete", Call::Flush, Fault::Fail, false, true, 1, "old", 1, "error 31"},
    // ReplaceFileW took the old file away and failed: the rename puts the
    // new one in its place; should that fail too, the new one stays as the
    // only copy, under its own name.
    {"replace_fails_partly", Call::Replace, Fault::Partly, false, true, 0, "new", 0, ""},
    {"replace_fails_partly_and_move_fails", Call::Replace, Fault::Partly, false, true, 1, "absent", 1, "error 31"},
    {"old_file_read_only", Call::Other, Fault::None, false, true, 1, "old", 0, "it is marked read-only"},
};

class WindowsSaveFault : public ::testing::TestWithParam<NamedCase> {};

TEST_P(WindowsSaveFault, EndsAsTheTableSays) {
    const NamedCase& c = GetParam();
    FolderSetup setup;
    setup.oldPresent = c.oldPresent;
    setup.oldReadOnly = std::string(c.name) == "old_file_read_only";
    int at = 0;
    if (c.fault != Fault::None && !c.every) {
        const std::vector<Call> calls = runSave(setup, 0, Fault::None).calls;
        at = SaveDecisions::whereIs(calls, c.call);
        ASSERT_GT(at, 0) << "the plain save makes no " << callNames[int(c.call)] << ": " << callList(calls);
    }
    Folder script;
    script.faultAt = at;
    script.fault = c.every ? Fault::None : c.fault;
    script.everyCall = c.every ? c.call : Call::Other;
    script.everyFault = c.every ? c.fault : Fault::Fail;
    if (std::string(c.name) == "replace_and_move_fail" || std::string(c.name) == "replace_fails_partly_and_move_fails")
        script.everyCall = Call::MoveOver;
    if (std::string(c.name) == "flush_fails_and_no_delete")
        script.everyCall = Call::Remove;
    const Outcome o = runSave(setup, script);
    EXPECT_EQ(o.exitCode, c.exitCode) << callList(o.calls);
    EXPECT_EQ(o.pelCfg, c.pelCfg) << callList(o.calls);
    EXPECT_EQ(o.temporariesLeft, c.temporariesLeft) << callList(o.calls);
    EXPECT_EQ(o.reason, c.reason) << callList(o.calls);
    EXPECT_EQ(breaksTheRule(setup, o), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowsSaveFault, ::testing::ValuesIn(namedCases),
                         [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

// Every fault at every call of the save, over an old file and over none,
// also with every rename over, or every delete, failing.
TEST(WindowsSaveDecisions, EveryFaultAtEveryCallKeepsTheRule) {
    for (bool present : {true, false})
        for (Fault fault : {Fault::Fail, Fault::Short, Fault::DiskFull, Fault::Partly, Fault::Denied, Fault::Shared})
            for (Call every : {Call::Other, Call::MoveOver, Call::Remove})
            for (size_t at = 1;; ++at) {
                FolderSetup setup;
                setup.oldPresent = present;
                const Outcome o = runSave(setup, int(at), fault, every);
                if (at > o.calls.size())
                    break;
                const Call hit = o.calls[at - 1];
                const std::string where = std::string(faultNames[int(fault)]) + " at call " + std::to_string(at) + " (" +
                                          callNames[int(hit)] + ") of " + callList(o.calls) +
                                          (present ? "; over an old file" : "; no old file") +
                                          (every != Call::Other ? std::string("; every ") + callNames[int(every)] + " failing" : "");
                EXPECT_EQ(breaksTheRule(setup, o), "") << where;
                // A failed save says why; a save that succeeded says nothing.
                EXPECT_EQ(o.reason.empty(), o.exitCode == 0) << where << ": " << o.reason;
                EXPECT_LE(o.pausedMs, 1000u) << where;
                const bool deleteFailed = (hit == Call::Remove && failsOn(fault)) || every == Call::Remove;
                const bool onlyCopy = o.exitCode == 1 && o.pelCfg == "absent" && present;
                if (!deleteFailed) {
                    EXPECT_EQ(o.temporariesLeft, onlyCopy ? 1 : 0) << where;
                }
            }
}

// Another program holds PEL.CFG, or renames over it, and Windows refuses
// the save's calls as access denied or a sharing violation: once, and the
// save goes through after a short pause; or for good, and after about a
// second in all the save fails as any failed rename does.
TEST(WindowsSaveDecisions, ACallRefusedForAMomentIsMadeAgain) {
    for (bool present : {true, false})
        for (Fault refusal : {Fault::Denied, Fault::Shared})
            for (bool forGood : {false, true}) {
                FolderSetup setup;
                setup.oldPresent = present;
                Folder script;
                script.heldCalls = forGood ? 1000 : 1;
                script.heldFault = refusal;
                const Outcome o = runSave(setup, script);
                SCOPED_TRACE(std::string(present ? "over an old file" : "no old file") + ", " + faultNames[int(refusal)] +
                             (forGood ? " for good" : " once") + ": " + callList(o.calls));
                EXPECT_EQ(breaksTheRule(setup, o), "");
                EXPECT_EQ(o.temporariesLeft, 0);
                if (!forGood) {
                    EXPECT_EQ(o.exitCode, 0);
                    EXPECT_EQ(o.pelCfg, "new");
                    EXPECT_EQ(o.reason, "");
                    EXPECT_LE(o.pausedMs, 50u);
                    continue;
                }
                EXPECT_EQ(o.exitCode, 1);
                EXPECT_EQ(o.pelCfg, present ? "old" : "absent");
                EXPECT_EQ(o.reason, "error " + std::to_string(errorOf(refusal)));
                EXPECT_GE(o.pausedMs, 950u);
                EXPECT_LE(o.pausedMs, 1000u);
                EXPECT_LE(SaveDecisions::whereIs(o.calls, Call::Replace, 22), 0) << "a pause between tries";
            }
}

// A break (Ctrl-C, Ctrl-Break, the window closing) that comes while the
// save is under way, at any of its calls, does not stop it: after a save
// that succeeded the run ends as after S, exit 0 and no "^C"; after one
// that failed, with the failure display and then the break's "^C" and
// exit code 255. The files are as after the same save without the break.
TEST(WindowsSaveDecisions, ABreakDuringTheSaveLetsItEnd) {
    for (bool present : {true, false})
        for (Call failing : {Call::Other, Call::Write, Call::Flush, Call::Replace, Call::MoveOver}) {
            FolderSetup setup;
            setup.oldPresent = present;
            Folder script;
            script.everyCall = failing;
            const Outcome without = runSave(setup, script);
            for (int breakAt = 1; breakAt <= int(without.calls.size()); ++breakAt) {
                script.breakAt = breakAt;
                const Outcome o = runSave(setup, script);
                SCOPED_TRACE(std::string("Ctrl-C at call ") + std::to_string(breakAt) + " of " + callList(o.calls) +
                             (present ? "; over an old file" : "; no old file") + "; every " +
                             callNames[int(failing)] + " failing");
                EXPECT_EQ(callList(o.calls), callList(without.calls));
                EXPECT_EQ(o.pelCfg, without.pelCfg);
                EXPECT_EQ(o.temporariesLeft, without.temporariesLeft);
                if (without.exitCode == 0) {
                    EXPECT_EQ(o.exitCode, 0);
                    EXPECT_EQ(o.row24.find("^C"), std::string::npos) << o.row24;
                } else {
                    EXPECT_EQ(o.exitCode, 255);
                    EXPECT_EQ(o.row24.substr(28, 22), "Error saving PEL.CFG^C");
                }
            }
        }
}

}  // namespace

// The folder above, as the Windows file services see it.
namespace Windows {
const FileHandle noFile = nullptr;
const FileCalls fileCalls = {
    fakeWiden,  fakeFullPath, fakeFind,  fakeOpenForReading, fakeOpenTruncated, fakeRead,   fakeWrite,
    fakeFlush,  fakeClose,    fakeTemporaryName, fakeRemove, fakeDeletable,     fakeReplace,
    fakeMoveOver, fakeLastError, fakePause,
};
}  // namespace Windows
