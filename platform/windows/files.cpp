// SPDX-License-Identifier: MIT
// Files in the current directory, through the Windows calls of
// file_calls.h (which a test on the host fills with a folder of its own).
#include "platform/windows/files.h"

#include <cwchar>

#include "platform/windows/file_calls.h"

namespace {

using Windows::fileCalls;
using Windows::FileHandle;
using Windows::Found;
using Windows::maxPath;
using Windows::noFile;

// The program reads one file and saves one: a few handles are plenty.
constexpr int openLimit = 4;
FileHandle openFiles[openLimit] = {noFile, noFile, noFile, noFile};

int remember(FileHandle file) {
    for (int i = 0; i < openLimit; ++i)
        if (openFiles[i] == noFile) {
            openFiles[i] = file;
            return i;
        }
    fileCalls.close(file);
    return -1;
}

FileHandle handleOf(int handle) { return handle >= 0 && handle < openLimit ? openFiles[handle] : noFile; }

void forget(int handle) {
    if (handleOf(handle) == noFile)
        return;
    fileCalls.close(openFiles[handle]);
    openFiles[handle] = noFile;
}

// One replacement at a time: the program saves once per run.
struct Replacement {
    int handle = -1;
    bool targetExists = false;
    wchar_t target[maxPath];
    wchar_t folder[maxPath];
    wchar_t temporary[maxPath];
    uint32_t pausedMs = 0;
} replacement;

// Why the save failed: the error of the call that decided it, or words
// where no call failed.
uint32_t failedWith = 0;
const char* failedBecause = nullptr;

void forgetFailure() {
    failedWith = 0;
    failedBecause = nullptr;
}

void noteError() {
    failedWith = fileCalls.lastError();
    failedBecause = failedWith == 0 ? "Windows gave no reason" : nullptr;
}

void noteWords(const char* words) {
    failedWith = 0;
    failedBecause = words;
}

bool noteFound(Found found) {
    switch (found) {
    case Found::Folder: noteWords("it is a folder"); return false;
    case Found::ReadOnly: noteWords("it is marked read-only"); return false;
    case Found::NotAFile: noteWords("it is not a file"); return false;
    case Found::Unknown: noteError(); return false;
    default: return true;
    }
}

// ReplaceFileW fails while another program holds PEL.CFG, and Wine's
// then leaves a file of its own beside it: it is called only once nothing
// holds the file so. Any other answer of the test is left to it.
bool replaceOnceFree() {
    if (!fileCalls.deletable(replacement.target) && fileCalls.lastError() == Windows::sharingViolation)
        return false;
    return fileCalls.replace(replacement.target, replacement.temporary);
}

// Another program may hold PEL.CFG for a moment (a second pelcfg.exe
// saving too, the game or a virus scanner reading it): Windows then
// refuses the rename as access denied or a sharing violation. Such a
// rename is made again after a short pause, for about a second in all
// over the whole save, so that of two saves at once both succeed and the
// later one stays.
constexpr uint32_t retryPauseMs = 50, retryLimitMs = 1000;

template <typename Rename>
bool renameRetrying(Rename rename) {
    for (;;) {
        if (rename())
            return true;
        noteError();
        const bool held = failedWith == Windows::accessDenied || failedWith == Windows::sharingViolation;
        if (!held || replacement.pausedMs >= retryLimitMs)
            return false;
        fileCalls.pause(retryPauseMs);
        replacement.pausedMs += retryPauseMs;
    }
}

int openRead(const char* name) {
    static wchar_t path[maxPath];
    if (!fileCalls.widen(name, path))
        return -1;
    const FileHandle file = fileCalls.openForReading(path);
    return file == noFile ? -1 : remember(file);
}

uint16_t readBytes(int handle, uint8_t* buffer, uint16_t size) {
    uint32_t count = 0;
    if (!fileCalls.read(handleOf(handle), buffer, size, &count))
        return 0;   // a read failure ends the readable content
    return static_cast<uint16_t>(count);
}

void closeFile(int handle) { forget(handle); }

int beginReplace(const char* name) {
    static wchar_t given[maxPath];
    if (replacement.handle >= 0)
        return -1;
    forgetFailure();
    replacement.pausedMs = 0;
    if (!fileCalls.widen(name, given)) {
        noteError();
        return -1;
    }
    // Whole paths: ReplaceFileW takes no other (in Wine, at least).
    wchar_t* namePart = nullptr;
    if (fileCalls.fullPath(given, replacement.target, &namePart) == 0 || !namePart) {
        noteError();
        return -1;
    }
    // What cannot be written in place cannot be replaced either: a
    // folder, or a file marked read-only.
    const Found found = fileCalls.find(replacement.target);
    if (!noteFound(found))
        return -1;
    replacement.targetExists = found == Found::File;
    // The replacement goes into the same folder, so that it can take the
    // name without a copy.
    const size_t folderLength = static_cast<size_t>(namePart - replacement.target);
    std::wcsncpy(replacement.folder, replacement.target, folderLength);
    replacement.folder[folderLength] = L'\0';
    if (!fileCalls.temporaryName(replacement.folder, replacement.temporary)) {
        noteError();
        return -1;
    }
    const FileHandle file = fileCalls.openTruncated(replacement.temporary);
    if (file == noFile) {
        noteError();
        fileCalls.remove(replacement.temporary);
        return -1;
    }
    replacement.handle = remember(file);
    if (replacement.handle < 0) {
        noteWords("too many files are open");
        fileCalls.remove(replacement.temporary);
    }
    return replacement.handle;
}

bool writeBytes(int handle, const uint8_t* data, uint16_t size) {
    while (size > 0) {
        uint32_t written = 0;
        if (!fileCalls.write(handleOf(handle), data, size, &written)) {
            noteError();
            return false;
        }
        if (written == 0 || written > size) {
            noteWords("the disk took no more bytes");
            return false;
        }
        data += written;
        size = static_cast<uint16_t>(size - written);
    }
    return true;
}

void abandonReplace(int handle) {
    if (handle < 0 || handle != replacement.handle)
        return;
    forget(handle);
    fileCalls.remove(replacement.temporary);
    replacement.handle = -1;
}

bool commitReplace(int handle) {
    if (handle < 0 || handle != replacement.handle)
        return false;
    if (!fileCalls.flush(handleOf(handle))) {
        noteError();
        abandonReplace(handle);
        return false;
    }
    forget(handle);
    replacement.handle = -1;
    // ReplaceFileW keeps the old file's attributes and permissions; a new
    // file takes the folder's. Where it fails with the new file still
    // there (a file system without it; or half-way, the old file already
    // gone, as it may without a backup name), a plain rename over the name.
    bool placed = replacement.targetExists && renameRetrying(replaceOnceFree);
    if (!placed) {
        const Found left = fileCalls.find(replacement.temporary);
        if (left == Found::Unknown)
            noteError();
        else if (left == Found::Missing && !replacement.targetExists)
            noteWords("the new file was gone before it took the name");
        else if (left != Found::Missing)
            placed = renameRetrying([] { return fileCalls.moveOver(replacement.temporary, replacement.target); });
    }
    if (placed) {
        forgetFailure();   // a failure on the way did not decide it
        return true;
    }
    // With the old file gone, the new one, whole and flushed, is the only
    // copy: it stays under its own name.
    if (!replacement.targetExists || fileCalls.find(replacement.target) != Found::Missing)
        fileCalls.remove(replacement.temporary);
    return false;
}

}  // namespace

namespace Windows {

bool saveFailure(uint32_t& error, const char*& words) {
    error = failedWith;
    words = failedBecause;
    return error != 0 || words != nullptr;
}

const FileServices& fileServices() {
    static const FileServices services = {
        openRead, readBytes, closeFile, beginReplace, writeBytes, commitReplace, abandonReplace,
    };
    return services;
}

}  // namespace Windows
