// SPDX-License-Identifier: MIT
// The table of pelcfg.exe's file calls: the Windows API itself.
#include "platform/windows/file_calls.h"

#include <windows.h>

#include <cwchar>

namespace {

using Windows::maxPath;

bool widen(const char* name, wchar_t* path) {
    return MultiByteToWideChar(CP_ACP, 0, name, -1, path, static_cast<int>(maxPath)) > 0;
}

// GetFullPathNameW itself goes past MAX_PATH; the long form's prefix goes
// before what it gives, the UNC form's in place of its two backslashes.
size_t fullPath(const wchar_t* path, wchar_t* full, wchar_t** namePart) {
    static wchar_t plain[maxPath];
    wchar_t* part = nullptr;
    const DWORD length = GetFullPathNameW(path, maxPath, plain, &part);
    if (length == 0 || length >= maxPath || !part)
        return 0;
    const wchar_t* prefix = L"\\\\?\\";
    const wchar_t* rest = plain;
    if (plain[0] == L'\\' && plain[1] == L'\\') {
        if (plain[2] == L'?' || plain[2] == L'.') {
            prefix = L"";   // in the long or the device form already
        } else {
            prefix = L"\\\\?\\UNC\\";
            rest = plain + 2;
        }
    }
    const size_t prefixLength = std::wcslen(prefix), restLength = length - static_cast<size_t>(rest - plain);
    if (prefixLength + restLength >= maxPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    std::wmemcpy(full, prefix, prefixLength);
    std::wmemcpy(full + prefixLength, rest, restLength + 1);
    *namePart = full + prefixLength + (part - rest);
    return prefixLength + restLength;
}

Windows::Found find(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Windows::Found::Missing : Windows::Found::Unknown;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Windows::Found::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Windows::Found::NotAFile;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Windows::Found::ReadOnly;
    return Windows::Found::File;
}

// Only a file on a disk is read; a device named PEL.CFG is none.
HANDLE openForReading(const wchar_t* path) {
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

HANDLE openTruncated(const wchar_t* path) {
    return CreateFileW(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool read(HANDLE file, void* buffer, uint32_t size, uint32_t* count) {
    DWORD done = 0;
    const bool ok = ReadFile(file, buffer, size, &done, nullptr);
    *count = done;
    return ok;
}

bool write(HANDLE file, const void* data, uint32_t size, uint32_t* count) {
    DWORD done = 0;
    const bool ok = WriteFile(file, data, size, &done, nullptr);
    *count = done;
    return ok;
}

bool flush(HANDLE file) { return FlushFileBuffers(file); }

bool close(HANDLE file) { return CloseHandle(file); }

// From a number of the moment on, as GetTempFileNameW counts, to the next
// while the name is taken.
bool temporaryName(const wchar_t* folder, wchar_t* name) {
    const size_t length = std::wcslen(folder);
    const wchar_t pattern[] = L"PEL0000.TMP";
    if (length + sizeof pattern / sizeof pattern[0] > maxPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::wmemcpy(name, folder, length);
    std::wmemcpy(name + length, pattern, sizeof pattern / sizeof pattern[0]);
    const unsigned first = GetTickCount() ^ GetCurrentProcessId();
    for (unsigned n = 0; n <= 0xFFFF; ++n) {
        unsigned unique = (first + n) & 0xFFFF;
        for (int digit = 6; digit >= 3; --digit, unique >>= 4)
            name[length + digit] = L"0123456789ABCDEF"[unique & 0xF];
        const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool remove(const wchar_t* path) { return DeleteFileW(path); }

bool deletable(const wchar_t* path) {
    const HANDLE file = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool replace(const wchar_t* target, const wchar_t* replacement) {
    return ReplaceFileW(target, replacement, nullptr, 0, nullptr, nullptr);
}

bool moveOver(const wchar_t* from, const wchar_t* to) {
    return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

uint32_t lastError() { return GetLastError(); }

void pause(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace

namespace Windows {

const FileHandle noFile = INVALID_HANDLE_VALUE;

const FileCalls fileCalls = {
    widen, fullPath, find, openForReading, openTruncated, read, write, flush, close,
    temporaryName, remove, deletable, replace, moveOver, lastError, pause,
};

}  // namespace Windows
