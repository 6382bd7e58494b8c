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
constexpr size_t maxPath = 260;   // MAX_PATH, in wide characters with the NUL

enum class Found { Missing, File, NotWritable, Unknown };

struct FileCalls {
    // MultiByteToWideChar from the ANSI code page, into maxPath characters.
    bool (*widen)(const char* name, wchar_t* path);
    // GetFullPathNameW into maxPath characters; namePart where the last
    // part begins. 0 on a failure, else the length.
    size_t (*fullPath)(const wchar_t* path, wchar_t* full, wchar_t** namePart);
    // GetFileAttributesW: a file that can be written, or not (a folder, a
    // file marked read-only, a device), none, or a failure of another kind.
    Found (*find)(const wchar_t* path);
    // CreateFileW: an existing file on a disk for reading (shared), or an
    // existing one for writing, cut to nothing (TRUNCATE_EXISTING).
    FileHandle (*openForReading)(const wchar_t* path);
    FileHandle (*openTruncated)(const wchar_t* path);
    bool (*read)(FileHandle file, void* buffer, uint32_t size, uint32_t* count);   // ReadFile
    bool (*write)(FileHandle file, const void* data, uint32_t size, uint32_t* count);   // WriteFile
    bool (*flush)(FileHandle file);   // FlushFileBuffers
    bool (*close)(FileHandle file);   // CloseHandle
    // GetTempFileNameW with the prefix PEL: creates an empty file of a new
    // name in folder.
    bool (*temporaryName)(const wchar_t* folder, wchar_t* name);
    bool (*remove)(const wchar_t* path);   // DeleteFileW
    // ReplaceFileW(target, replacement), no backup: the target keeps its
    // attributes and permissions.
    bool (*replace)(const wchar_t* target, const wchar_t* replacement);
    // MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH).
    bool (*moveOver)(const wchar_t* from, const wchar_t* to);
};

extern const FileCalls fileCalls;

}  // namespace Windows
