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

int openRead(const char* name) { return Dos::call(0x3D00, 0, 0, name); }

uint16_t read(int handle, uint8_t* buffer, uint16_t size) {
    const int32_t count = Dos::call(0x3F00, static_cast<uint16_t>(handle), size, buffer);
    return count < 0 ? 0 : static_cast<uint16_t>(count);   // a read failure ends the readable content
}

bool closeHandle(int handle) { return Dos::call(0x3E00, static_cast<uint16_t>(handle), 0, nullptr) >= 0; }

void close(int handle) { closeHandle(handle); }

bool deleteFile(const char* name) { return Dos::call(0x4100, 0, 0, name) >= 0; }

int beginReplace(const char* name) {
    // Whatever cannot be written in place cannot be replaced either: a
    // read-only PEL.CFG, a directory of that name, a write-protected disk.
    Dos::Registers r;
    r.x.ax = 0x3D01;
    r.x.dx = Dos::offsetOf(name);
    if (Dos::interrupt<0x21>(r)) {
        if (r.x.ax != fileNotFound)
            return -1;
        targetExists = false;
    } else {
        closeHandle(r.x.ax);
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
    return Dos::call(0x3C00, 0, 0, temporaryName);   // CX 0: an ordinary file; a leftover is cut
}

bool write(int handle, const uint8_t* data, uint16_t size) {
    return Dos::call(0x4000, static_cast<uint16_t>(handle), size, data) == size;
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
    if (targetExists && !deleteFile(targetName)) {
        deleteFile(temporaryName);
        return false;
    }
    Dos::Registers r;
    r.x.ax = 0x5600;
    r.x.dx = Dos::offsetOf(temporaryName);   // DS:DX the old name, ES:DI the new
    r.x.di = Dos::offsetOf(targetName);
    r.x.ds = r.x.es = Dos::ourSegment();
    const bool failed = Dos::interrupt<0x21, Dos::Segments::Given>(r);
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
