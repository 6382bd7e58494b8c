// SPDX-License-Identifier: MIT
// The Windows calls beneath the file services, one entry each, with the
// flags the services use written in: pelcfg.exe fills the table with the
// real calls (file_calls.cpp), and a test on the host with a folder of its
// own that fails on cue, so that every decision of a save can be tried
// without Windows. Plain types only, so that files.cpp needs no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Windows {

using FileHandle = void*;   // HANDLE; noFile for INVALID_HANDLE_VALUE
extern const FileHandle noFile;
// The longest path in the long form (\\?\), in wide characters with the
// NUL: a game folder may lie deeper than MAX_PATH allows.
constexpr size_t maxPath = 32768;

// Windows' error codes that the save acts on.
constexpr uint32_t accessDenied = 5, sharingViolation = 32;

enum class Found { Missing, File, Folder, ReadOnly, NotAFile, Unknown };

struct FileCalls {
    // MultiByteToWideChar from the ANSI code page, into maxPath characters.
    bool (*widen)(const char* name, wchar_t* path);
    // GetFullPathNameW in the long form (\\?\ or \\?\UNC\ before it),
    // which every call below takes past MAX_PATH, into maxPath characters;
    // namePart where the last part begins. 0 on a failure, else the length.
    size_t (*fullPath)(const wchar_t* path, wchar_t* full, wchar_t** namePart);
    // GetFileAttributesW: a file that can be written; a folder; a file
    // marked read-only; a device or other thing that is no file; none; or
    // a failure of another kind.
    Found (*find)(const wchar_t* path);
    // CreateFileW: an existing file on a disk for reading (shared), or an
    // existing one for writing, cut to nothing (TRUNCATE_EXISTING).
    FileHandle (*openForReading)(const wchar_t* path);
    FileHandle (*openTruncated)(const wchar_t* path);
    bool (*read)(FileHandle file, void* buffer, uint32_t size, uint32_t* count);   // ReadFile
    bool (*write)(FileHandle file, const void* data, uint32_t size, uint32_t* count);   // WriteFile
    bool (*flush)(FileHandle file);   // FlushFileBuffers
    bool (*close)(FileHandle file);   // CloseHandle
    // Creates an empty file PELxxxx.TMP of a new name in folder (which ends
    // in a backslash), xxxx four hex digits, with CreateFileW(CREATE_NEW),
    // as GetTempFileNameW does for folders of up to MAX_PATH - 14.
    bool (*temporaryName)(const wchar_t* folder, wchar_t* name);
    bool (*remove)(const wchar_t* path);   // DeleteFileW
    // CreateFileW with DELETE access, shared every way, closed at once:
    // false with a sharing violation while another program holds the file
    // without letting it be deleted.
    bool (*deletable)(const wchar_t* path);
    // ReplaceFileW(target, replacement), no backup: the target keeps its
    // attributes and permissions.
    bool (*replace)(const wchar_t* target, const wchar_t* replacement);
    // MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH).
    bool (*moveOver)(const wchar_t* from, const wchar_t* to);
    // GetLastError, right after a call above that failed.
    uint32_t (*lastError)();
    void (*pause)(uint32_t milliseconds);   // Sleep
};

extern const FileCalls fileCalls;

}  // namespace Windows
