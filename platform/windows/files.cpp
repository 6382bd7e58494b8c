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
    wchar_t temporary[maxPath];
} replacement;

int openRead(const char* name) {
    wchar_t path[maxPath];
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
    wchar_t given[maxPath];
    if (replacement.handle >= 0 || !fileCalls.widen(name, given))
        return -1;
    // Whole paths: ReplaceFileW takes no other (in Wine, at least).
    wchar_t* namePart = nullptr;
    if (fileCalls.fullPath(given, replacement.target, &namePart) == 0 || !namePart)
        return -1;
    // What cannot be written in place cannot be replaced either: a
    // folder, or a file marked read-only.
    switch (fileCalls.find(replacement.target)) {
    case Found::File: replacement.targetExists = true; break;
    case Found::Missing: replacement.targetExists = false; break;
    default: return -1;
    }
    // The replacement goes into the same folder, so that it can take the
    // name without a copy.
    wchar_t folder[maxPath];
    std::wcsncpy(folder, replacement.target, static_cast<size_t>(namePart - replacement.target));
    folder[namePart - replacement.target] = L'\0';
    if (!fileCalls.temporaryName(folder, replacement.temporary))
        return -1;
    const FileHandle file = fileCalls.openTruncated(replacement.temporary);
    if (file == noFile) {
        fileCalls.remove(replacement.temporary);
        return -1;
    }
    replacement.handle = remember(file);
    if (replacement.handle < 0)
        fileCalls.remove(replacement.temporary);
    return replacement.handle;
}

bool writeBytes(int handle, const uint8_t* data, uint16_t size) {
    while (size > 0) {
        uint32_t written = 0;
        if (!fileCalls.write(handleOf(handle), data, size, &written) || written == 0 || written > size)
            return false;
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
        abandonReplace(handle);
        return false;
    }
    forget(handle);
    replacement.handle = -1;
    // ReplaceFileW keeps the old file's attributes and permissions; a new
    // file takes the folder's. Where it fails with the new file still
    // there (a file system without it; or half-way, the old file already
    // gone, as it may without a backup name), a plain rename over the name.
    bool placed = replacement.targetExists && fileCalls.replace(replacement.target, replacement.temporary);
    if (!placed) {
        const Found left = fileCalls.find(replacement.temporary);
        if (left == Found::File || left == Found::NotWritable)
            placed = fileCalls.moveOver(replacement.temporary, replacement.target);
    }
    // With the old file gone, the new one, whole and flushed, is the only
    // copy: it stays under its own name.
    if (!placed && (!replacement.targetExists || fileCalls.find(replacement.target) != Found::Missing))
        fileCalls.remove(replacement.temporary);
    return placed;
}

}  // namespace

namespace Windows {

const FileServices& fileServices() {
    static const FileServices services = {
        openRead, readBytes, closeFile, beginReplace, writeBytes, commitReplace, abandonReplace,
    };
    return services;
}

}  // namespace Windows
