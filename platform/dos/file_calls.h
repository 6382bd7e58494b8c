// SPDX-License-Identifier: MIT
// The DOS calls beneath the file services, one entry each, as INT 21h
// makes them: PELCFG.COM fills the table with the real calls (file_calls.cpp),
// and a test on the host with a disk of its own that fails on cue, so that
// every decision of a save can be tried without a failing drive.
#pragma once

#include <cstdint>

namespace Dos {

// 36h's answer for the current drive: AX, BX and CX.
struct DiskSpace {
    uint16_t sectorsPerCluster;   // FFFFh: no such drive
    uint16_t freeClusters;
    uint16_t bytesPerSector;
};

// Each answers what DOS answers in AX (a handle, a count of bytes), or,
// when DOS reports a failure, minus its error code (2: no such file).
struct FileCalls {
    int32_t (*open)(const char* name, uint8_t access);   // 3Dh, access 0 read, 1 write
    int32_t (*create)(const char* name);   // 3Ch: an ordinary file, cutting one of that name
    int32_t (*createNew)(const char* name);   // 5Bh: the same, failing (80) where one is there
    // 3Fh and 40h: the bytes moved. A write of no bytes cuts the file at
    // its position.
    int32_t (*read)(uint16_t handle, void* buffer, uint16_t size);
    int32_t (*write)(uint16_t handle, const void* data, uint16_t size);
    // 4202h with no offset: the file's length; -1 also for 64 KiB or more.
    int32_t (*length)(uint16_t handle);
    int32_t (*close)(uint16_t handle);   // 3Eh
    int32_t (*remove)(const char* name);   // 41h
    int32_t (*rename)(const char* from, const char* to);   // 56h, never over an existing file
    void (*diskSpace)(DiskSpace& space);   // 36h
};

extern const FileCalls fileCalls;

}  // namespace Dos
