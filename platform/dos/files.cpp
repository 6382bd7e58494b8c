// SPDX-License-Identifier: MIT
// Files through the DOS handle calls of INT 21h, in the current directory.
//
// A save collects the new content and then writes it the safe way: to a
// temporary file beside the old one (the name with the extension $$$),
// read back, and put under the name once it is whole. DOS cannot rename
// over an existing file, so the old one is deleted just before the rename;
// should the rename fail, the content is written under the name directly,
// and should that fail too (or the power go), the complete new content is
// left in PEL.$$$ as the only copy.
//
// Where the temporary file cannot be made whole (a full disk, a full
// directory, a read-only PEL.$$$), the old file is overwritten in place,
// which needs no new space: a full floppy can still take a save. Its old
// content is kept in memory meanwhile and put back should the overwrite
// fail. Every failure but the one above leaves the old PEL.CFG as it was
// and removes PEL.$$$.
//
// Nothing counts as written before it has been read back: a full drive
// may take writes into its buffers and ignore a failing close.
#include "platform/dos/files.h"

#include "platform/dos/dos_calls.h"

namespace {

constexpr uint16_t fileNotFound = 2;
// Far more than the program writes.
constexpr uint16_t contentCapacity = 256;
// An old file up to this size can be overwritten in place; a longer one,
// which could not be put back, is left alone.
constexpr uint16_t keptCapacity = 1024;

// One replacement at a time: the program saves once per run.
const char* targetName;
bool targetExists;
char temporaryName[13];
uint8_t content[contentCapacity];
uint16_t contentLength;
uint8_t readBack[contentCapacity + 1];
uint8_t kept[keptCapacity + 1];

int32_t openFile(const char* name, uint8_t access) {
    return Dos::call(static_cast<uint16_t>(0x3D00 | access), 0, 0, name);   // AL 0 read, 1 write
}

int32_t readFrom(int32_t handle, uint8_t* buffer, uint16_t size) {
    return Dos::call(0x3F00, static_cast<uint16_t>(handle), size, buffer);
}

bool closeHandle(int32_t handle) { return Dos::call(0x3E00, static_cast<uint16_t>(handle), 0, nullptr) >= 0; }

bool deleteFile(const char* name) { return Dos::call(0x4100, 0, 0, name) >= 0; }

int32_t createFile(const char* name) { return Dos::call(0x3C00, 0, 0, name); }   // CX 0: an ordinary file

// Writes data at the start of a file just opened or created, cuts the file
// after it (a write of no bytes cuts a file at its position) and closes it.
bool writeWhole(int32_t handle, const uint8_t* data, uint16_t size) {
    const uint16_t h = static_cast<uint16_t>(handle);
    const bool written = Dos::call(0x4000, h, size, data) == size && Dos::call(0x4000, h, 0, data) == 0;
    return closeHandle(handle) && written;
}

// Whether the file, opened again, holds exactly the new content.
bool holdsContent(const char* name) {
    const int32_t handle = openFile(name, 0);
    if (handle < 0)
        return false;
    const int32_t count = readFrom(handle, readBack, contentLength + 1);
    closeHandle(handle);
    if (count != contentLength)
        return false;
    for (uint16_t i = 0; i < contentLength; ++i)
        if (readBack[i] != content[i])
            return false;
    return true;
}

enum class Made { Whole, NotCreated, NotWhole };

Made createWhole(const char* name) {
    const int32_t handle = createFile(name);
    if (handle < 0)
        return Made::NotCreated;
    return writeWhole(handle, content, contentLength) && holdsContent(name) ? Made::Whole : Made::NotWhole;
}

bool renameFile(const char* from, const char* to) {
    Dos::Registers r;
    r.x.ax = 0x5600;
    r.x.dx = Dos::offsetOf(from);   // DS:DX the old name, ES:DI the new
    r.x.di = Dos::offsetOf(to);
    r.x.ds = r.x.es = Dos::ourSegment();
    return !Dos::interrupt<0x21, Dos::Segments::Given>(r);
}

enum class Outcome { Saved, NotSaved, OnlyInTemporary };

// The safe way; NotSaved leaves the old file as it was and no PEL.$$$.
Outcome saveThroughTemporary() {
    // What could not be created is not ours to delete: a read-only
    // leftover, a directory of that name.
    const Made made = createWhole(temporaryName);
    if (made != Made::Whole) {
        if (made == Made::NotWhole)
            deleteFile(temporaryName);   // what there is of it goes, and frees its space
        return Outcome::NotSaved;
    }
    if (targetExists && !deleteFile(targetName)) {
        deleteFile(temporaryName);
        return Outcome::NotSaved;
    }
    if (renameFile(temporaryName, targetName)) {
        return Outcome::Saved;
    }
    // No old file any more: the content goes under the name directly, or
    // the temporary one keeps the only copy.
    const Made direct = createWhole(targetName);
    if (direct == Made::Whole) {
        deleteFile(temporaryName);
        return Outcome::Saved;
    }
    if (direct == Made::NotWhole)
        deleteFile(targetName);
    if (!targetExists) {
        deleteFile(temporaryName);
        return Outcome::NotSaved;
    }
    return Outcome::OnlyInTemporary;
}

// Over the old file, without truncating it first; its old content is put
// back if the new one does not read back.
bool overwriteInPlace() {
    const int32_t reader = openFile(targetName, 0);
    if (reader < 0)
        return false;
    const int32_t keptLength = readFrom(reader, kept, keptCapacity + 1);
    closeHandle(reader);
    if (keptLength < 0 || keptLength > keptCapacity)
        return false;
    const int32_t writer = openFile(targetName, 1);
    if (writer < 0)
        return false;
    if (writeWhole(writer, content, contentLength) && holdsContent(targetName))
        return true;
    const int32_t restorer = openFile(targetName, 1);
    if (restorer >= 0)
        writeWhole(restorer, kept, static_cast<uint16_t>(keptLength));
    return false;
}

int openRead(const char* name) { return openFile(name, 0); }

uint16_t read(int handle, uint8_t* buffer, uint16_t size) {
    const int32_t count = readFrom(handle, buffer, size);
    return count < 0 ? 0 : static_cast<uint16_t>(count);   // a read failure ends the readable content
}

void close(int handle) { closeHandle(handle); }

// The disk is not touched before commitReplace, but what could not be
// written in place cannot be saved either: a read-only PEL.CFG, a
// directory of that name, a write-protected disk.
int beginReplace(const char* name) {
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
    contentLength = 0;
    return 0;
}

bool write(int, const uint8_t* data, uint16_t size) {
    if (size > contentCapacity - contentLength)
        return false;
    for (uint16_t i = 0; i < size; ++i)
        content[contentLength++] = data[i];
    return true;
}

void abandonReplace(int) {}

bool commitReplace(int) {
    const Outcome outcome = saveThroughTemporary();
    if (outcome == Outcome::NotSaved && targetExists)
        return overwriteInPlace();
    return outcome == Outcome::Saved;
}

}  // namespace

namespace Dos {

const FileServices& fileServices() {
    static const FileServices services = {openRead, read, close, beginReplace, write, commitReplace, abandonReplace};
    return services;
}

}  // namespace Dos
