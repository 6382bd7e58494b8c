// SPDX-License-Identifier: MIT
// The table of PELCFG.COM's file calls: INT 21h, in file_calls.S.
#include "platform/dos/file_calls.h"

extern "C" {
int32_t dosFileOpen(const char* name, uint8_t access);
int32_t dosFileCreate(const char* name);
int32_t dosFileCreateNew(const char* name);
int32_t dosFileRead(uint16_t handle, void* buffer, uint16_t size);
int32_t dosFileWrite(uint16_t handle, const void* data, uint16_t size);
int32_t dosFileLength(uint16_t handle);
int32_t dosFileClose(uint16_t handle);
int32_t dosFileRemove(const char* name);
int32_t dosFileRename(const char* from, const char* to);
void dosDiskSpace(Dos::DiskSpace& space);
}

namespace Dos {

const FileCalls fileCalls = {
    dosFileOpen,   dosFileCreate, dosFileCreateNew, dosFileRead,   dosFileWrite,
    dosFileLength, dosFileClose,  dosFileRemove,    dosFileRename, dosDiskSpace,
};

}  // namespace Dos
