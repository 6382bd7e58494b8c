// SPDX-License-Identifier: MIT
#include "platform/windows/files.h"

#include <windows.h>

#include <cwchar>

namespace {

// The program reads one file and saves one: a few handles are plenty.
constexpr int openLimit = 4;
HANDLE openFiles[openLimit] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};

int remember(HANDLE file) {
    for (int i = 0; i < openLimit; ++i)
        if (openFiles[i] == INVALID_HANDLE_VALUE) {
            openFiles[i] = file;
            return i;
        }
    CloseHandle(file);
    return -1;
}

HANDLE handleOf(int handle) {
    return handle >= 0 && handle < openLimit ? openFiles[handle] : INVALID_HANDLE_VALUE;
}

void forget(int handle) {
    if (handleOf(handle) == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(openFiles[handle]);
    openFiles[handle] = INVALID_HANDLE_VALUE;
}

// One replacement at a time: the program saves once per run.
struct Replacement {
    int handle = -1;
    bool targetExists = false;
    wchar_t target[MAX_PATH];
    wchar_t temporary[MAX_PATH];
} replacement;

bool wide(const char* name, wchar_t* out) {
    return MultiByteToWideChar(CP_ACP, 0, name, -1, out, MAX_PATH) > 0;
}

int openRead(const char* name) {
    wchar_t path[MAX_PATH];
    if (!wide(name, path))
        return -1;
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // Only a file on a disk is read; a device named PEL.CFG is none.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return -1;
    }
    return remember(file);
}

uint16_t readBytes(int handle, uint8_t* buffer, uint16_t size) {
    DWORD count = 0;
    if (!ReadFile(handleOf(handle), buffer, size, &count, nullptr))
        return 0;   // a read failure ends the readable content
    return static_cast<uint16_t>(count);
}

void closeFile(int handle) { forget(handle); }

int beginReplace(const char* name) {
    wchar_t given[MAX_PATH];
    if (replacement.handle >= 0 || !wide(name, given))
        return -1;
    // Whole paths: ReplaceFileW takes no other (in Wine, at least).
    wchar_t* namePart = nullptr;
    const DWORD length = GetFullPathNameW(given, MAX_PATH, replacement.target, &namePart);
    if (length == 0 || length >= MAX_PATH || !namePart)
        return -1;
    // What cannot be written in place cannot be replaced either: a
    // folder, or a file marked read-only.
    const DWORD attributes = GetFileAttributesW(replacement.target);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
            return -1;
        replacement.targetExists = true;
    } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
        replacement.targetExists = false;
    } else {
        return -1;
    }
    // The replacement goes into the same folder, so that it can take the
    // name without a copy.
    wchar_t folder[MAX_PATH];
    std::wcsncpy(folder, replacement.target, static_cast<size_t>(namePart - replacement.target));
    folder[namePart - replacement.target] = L'\0';
    if (!GetTempFileNameW(folder, L"PEL", 0, replacement.temporary))
        return -1;
    const HANDLE file = CreateFileW(replacement.temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(replacement.temporary);
        return -1;
    }
    replacement.handle = remember(file);
    if (replacement.handle < 0)
        DeleteFileW(replacement.temporary);
    return replacement.handle;
}

bool writeBytes(int handle, const uint8_t* data, uint16_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handleOf(handle), data, size, &written, nullptr) || written == 0)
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
    DeleteFileW(replacement.temporary);
    replacement.handle = -1;
}

bool commitReplace(int handle) {
    if (handle < 0 || handle != replacement.handle)
        return false;
    if (!FlushFileBuffers(handleOf(handle))) {
        abandonReplace(handle);
        return false;
    }
    forget(handle);
    replacement.handle = -1;
    // ReplaceFileW keeps the old file's attributes and permissions; a new
    // file takes the folder's. Where it fails with both files still in
    // place (a file system without it), a plain rename over the old file.
    bool placed = replacement.targetExists &&
                  ReplaceFileW(replacement.target, replacement.temporary, nullptr, 0, nullptr, nullptr);
    if (!placed && GetFileAttributesW(replacement.temporary) != INVALID_FILE_ATTRIBUTES)
        placed = MoveFileExW(replacement.temporary, replacement.target,
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed)
        DeleteFileW(replacement.temporary);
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
