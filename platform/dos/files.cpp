// Files through the DOS handle calls of INT 21h, in the current directory.
//
// A save never truncates the file it replaces: the new content goes to a
// temporary file beside it (the name with the extension $$$), which takes
// the name once it is written and closed. DOS cannot rename over an
// existing file, so the old one is deleted just before the rename; a
// failure between the two (or a power cut) leaves no PEL.CFG but the
// complete new content in PEL.$$$. Every earlier failure leaves the old
// PEL.CFG as it was and removes PEL.$$$.
#include "platform/dos/files.h"

#include "platform/dos/dos_calls.h"

namespace {

constexpr uint16_t fileNotFound = 2;

// One replacement at a time: the program saves once per run.
const char* targetName;
bool targetExists;
char temporaryName[13];

int openRead(const char* name) {
    uint16_t ax = 0x3D00;
    if (Dos::call(ax, 0, 0, Dos::offsetOf(name)))
        return -1;
    return ax;
}

uint16_t read(int handle, uint8_t* buffer, uint16_t size) {
    uint16_t ax = 0x3F00;
    if (Dos::call(ax, static_cast<uint16_t>(handle), size, Dos::offsetOf(buffer)))
        return 0;   // a read failure ends the readable content
    return ax;
}

bool closeHandle(int handle) {
    uint16_t ax = 0x3E00;
    return !Dos::call(ax, static_cast<uint16_t>(handle));
}

void close(int handle) { closeHandle(handle); }

void deleteFile(const char* name) {
    uint16_t ax = 0x4100;
    Dos::call(ax, 0, 0, Dos::offsetOf(name));
}

int beginReplace(const char* name) {
    // Whatever cannot be written in place cannot be replaced either: a
    // read-only PEL.CFG, a directory of that name, a write-protected disk.
    uint16_t ax = 0x3D01;
    if (Dos::call(ax, 0, 0, Dos::offsetOf(name))) {
        if (ax != fileNotFound)
            return -1;
        targetExists = false;
    } else {
        closeHandle(ax);
        targetExists = true;
    }
    uint8_t i = 0;
    while (name[i] && name[i] != '.' && i < 8) {
        temporaryName[i] = name[i];
        ++i;
    }
    const char extension[] = ".$$$";
    for (uint8_t j = 0; j < sizeof extension; ++j)
        temporaryName[i + j] = extension[j];
    targetName = name;
    ax = 0x3C00;   // an ordinary file; a leftover of an earlier failure is cut
    if (Dos::call(ax, 0, 0, Dos::offsetOf(temporaryName)))
        return -1;
    return ax;
}

bool write(int handle, const uint8_t* data, uint16_t size) {
    uint16_t ax = 0x4000;
    return !Dos::call(ax, static_cast<uint16_t>(handle), size, Dos::offsetOf(data)) && ax == size;
}

void abandonReplace(int handle) {
    closeHandle(handle);
    deleteFile(temporaryName);
}

// Closing flushes the file's buffers and writes its directory entry: a
// failure there (a full disk, a disk taken out) means the content is not
// safely on the disk.
bool commitReplace(int handle) {
    if (!closeHandle(handle)) {
        deleteFile(temporaryName);
        return false;
    }
    uint16_t ax = 0x4100;
    if (targetExists && Dos::call(ax, 0, 0, Dos::offsetOf(targetName))) {
        deleteFile(temporaryName);
        return false;
    }
    ax = 0x5600;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "d"(temporaryName), "D"(targetName)   // DS:DX old name, ES:DI new name
                 : "memory");
    // Once the old file is gone the temporary one holds the only copy of
    // the colours: it stays.
    if (failed && !targetExists)
        deleteFile(temporaryName);
    return !failed;
}

}  // namespace

namespace Dos {

const FileServices& fileServices() {
    static const FileServices services = {openRead, read, close, beginReplace, write, commitReplace, abandonReplace};
    return services;
}

}  // namespace Dos
