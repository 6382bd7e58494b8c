// SPDX-License-Identifier: MIT
// The table of pelcfg.exe's file calls: the Windows API itself.
#include "platform/windows/file_calls.h"

#include <windows.h>

namespace {

bool widen(const char* name, wchar_t* path) {
    return MultiByteToWideChar(CP_ACP, 0, name, -1, path, MAX_PATH) > 0;
}

size_t fullPath(const wchar_t* path, wchar_t* full, wchar_t** namePart) {
    const DWORD length = GetFullPathNameW(path, MAX_PATH, full, namePart);
    return length < MAX_PATH ? length : 0;
}

Windows::Found find(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Windows::Found::Missing : Windows::Found::Unknown;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
        return Windows::Found::NotWritable;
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

bool temporaryName(const wchar_t* folder, wchar_t* name) { return GetTempFileNameW(folder, L"PEL", 0, name) != 0; }

bool remove(const wchar_t* path) { return DeleteFileW(path); }

bool replace(const wchar_t* target, const wchar_t* replacement) {
    return ReplaceFileW(target, replacement, nullptr, 0, nullptr, nullptr);
}

bool moveOver(const wchar_t* from, const wchar_t* to) {
    return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

namespace Windows {

const FileHandle noFile = INVALID_HANDLE_VALUE;

const FileCalls fileCalls = {
    widen, fullPath, find, openForReading, openTruncated, read, write, flush, close,
    temporaryName, remove, replace, moveOver,
};

}  // namespace Windows
