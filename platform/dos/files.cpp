// SPDX-License-Identifier: MIT
// Files through the DOS handle calls, in the current directory.
//
// A save collects the new content and then writes it the safe way: to a
// temporary file beside the old one (the name with the extension $$$),
// read back, and put under the name once it is whole. DOS cannot rename
// over an existing file, so the old one is deleted just before the rename.
// The file under the name is then read back too: a call that meets a disk
// error answered Ignore returns as if done without doing anything. Should
// the rename not give the new file under the name, the content is written
// there directly, as a new file: a file still under the name is the old
// one (its delete was ignored, so the rename found it in the way), which
// no create may cut, so it is overwritten in place. Should that fail too
// (or the power go), the complete new content is left in PEL.$$$.
//
// Where the temporary file cannot be made whole (a full disk, a full
// directory, a read-only PEL.$$$), the old file is overwritten in place,
// which needs no new space: a full floppy can still take a save. Its old
// content is kept in memory meanwhile and put back should the overwrite
// fail; an old file that could not be read whole is not overwritten at
// all. A failure leaves the old PEL.CFG as it was, and PEL.$$$ only where
// it holds the new content whole or could not be deleted; or, where the
// old file was deleted and nothing after the delete worked, the new
// content whole in PEL.$$$ alone.
//
// Nothing counts as written before it has been read back: a full drive
// may take writes into its buffers and ignore a failing close. Where even
// the read-back comes from such a buffer (DOSBox's disk images take a
// write they have no cluster for as done), only DOS's count of free
// clusters tells: a new file is written only where it has a cluster, and
// otherwise the save goes in place, or, with no old file, fails.
//
// The DOS calls themselves are Dos::fileCalls (file_calls.h), which a test
// on the host fills with a disk of its own.
#include "platform/dos/files.h"

#include "platform/dos/file_calls.h"

namespace {

using Dos::fileCalls;

constexpr int32_t fileNotFound = 2;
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
uint8_t kept[keptCapacity];

// Writes data at the start of a file just opened or created, cuts the file
// after it (a write of no bytes cuts a file at its position) and closes it.
bool writeWhole(int32_t handle, const uint8_t* data, uint16_t size) {
    const uint16_t h = static_cast<uint16_t>(handle);
    const bool written = fileCalls.write(h, data, size) == size && fileCalls.write(h, data, 0) == 0;
    return fileCalls.close(h) >= 0 && written;
}

// Whether the file, opened again, holds exactly the new content.
bool holdsContent(const char* name) {
    const int32_t handle = fileCalls.open(name, 0);
    if (handle < 0)
        return false;
    const int32_t count = fileCalls.read(static_cast<uint16_t>(handle), readBack, contentLength + 1);
    fileCalls.close(static_cast<uint16_t>(handle));
    if (count != contentLength)
        return false;
    for (uint16_t i = 0; i < contentLength; ++i)
        if (readBack[i] != content[i])
            return false;
    return true;
}

// Whether the drive has a free cluster for the new content, as 36h says.
// One is enough where a sector, and so a cluster, takes the whole file. An
// answer that cannot be true (no such drive, no sectors, sectors shorter
// than the file) counts as room, and so does any free cluster: network
// drives and DOSBox's mounted folders give figures of their own, and a
// write that does not fit there comes back short. So the answer only ever
// sends a save the safer way.
Dos::DiskSpace space;

bool roomForContent() {
    fileCalls.diskSpace(space);
    return space.freeClusters != 0 || space.sectorsPerCluster == 0xFFFF || space.sectorsPerCluster == 0 ||
           space.bytesPerSector < contentLength;
}

enum class Made { Whole, NotCreated, NotWhole };

// create is fileCalls.create, which cuts a file of that name, or
// fileCalls.createNew, which fails where there is one.
Made createWhole(const char* name, int32_t (*create)(const char*)) {
    const int32_t handle = create(name);
    if (handle < 0)
        return Made::NotCreated;
    // Asked once the entry is made: a folder that had to grow for it may
    // have taken the last cluster. Without room nothing is written, and
    // the empty file counts as one not made whole.
    if (!roomForContent()) {
        fileCalls.close(static_cast<uint16_t>(handle));
        return Made::NotWhole;
    }
    return writeWhole(handle, content, contentLength) && holdsContent(name) ? Made::Whole : Made::NotWhole;
}

// Over the old file, without truncating it first; its old content is put
// back if the new one does not read back. Only an old file read whole,
// as long as DOS says it is, can be put back. Whatever putting it back
// did, the file is read once more: where that too met a fault, it may
// hold the new content after all.
bool overwriteInPlace() {
    const int32_t reader = fileCalls.open(targetName, 0);
    if (reader < 0)
        return false;
    const int32_t keptLength = fileCalls.read(static_cast<uint16_t>(reader), kept, keptCapacity);
    const int32_t length = fileCalls.length(static_cast<uint16_t>(reader));
    fileCalls.close(static_cast<uint16_t>(reader));
    // A file that is not empty has a cluster, which takes the new content
    // whole; an empty one has none.
    if (keptLength < 0 || keptLength != length || (keptLength == 0 && !roomForContent()))
        return false;
    const int32_t writer = fileCalls.open(targetName, 1);
    if (writer < 0)
        return false;
    if (writeWhole(writer, content, contentLength) && holdsContent(targetName))
        return true;
    const int32_t restorer = fileCalls.open(targetName, 1);
    if (restorer >= 0)
        writeWhole(restorer, kept, static_cast<uint16_t>(keptLength));
    return holdsContent(targetName);
}

int openRead(const char* name) { return fileCalls.open(name, 0); }

uint16_t read(int handle, uint8_t* buffer, uint16_t size) {
    const int32_t count = fileCalls.read(static_cast<uint16_t>(handle), buffer, size);
    return count < 0 ? 0 : static_cast<uint16_t>(count);   // a read failure ends the readable content
}

void close(int handle) { fileCalls.close(static_cast<uint16_t>(handle)); }

// The disk is not touched before commitReplace, but what could not be
// written in place cannot be saved either: a read-only PEL.CFG, a
// directory of that name, a write-protected disk.
int beginReplace(const char* name) {
    const int32_t probe = fileCalls.open(name, 1);
    targetExists = probe >= 0;
    if (targetExists)
        fileCalls.close(static_cast<uint16_t>(probe));
    else if (probe != -fileNotFound)
        return -1;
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

// The safe way first, and where it cannot be taken, in place.
bool commitReplace(int) {
    // What could not be created is not ours to delete: a read-only
    // leftover, a directory of that name. Without an old file, the save
    // in place finds nothing to open, and fails.
    const Made made = createWhole(temporaryName, fileCalls.create);
    if (made != Made::Whole) {
        if (made == Made::NotWhole)
            fileCalls.remove(temporaryName);   // what there is of it goes, and frees its space
        return overwriteInPlace();
    }
    if (targetExists && fileCalls.remove(targetName) < 0) {
        fileCalls.remove(temporaryName);
        return overwriteInPlace();
    }
    // An ignored rename, or delete, returns as if done: only the file
    // under the name says whether it came there.
    if (fileCalls.rename(temporaryName, targetName) >= 0 && holdsContent(targetName))
        return true;
    // Where PEL.$$$ is gone, the rename took place and only the read-back
    // failed: one more look. Otherwise the content goes under the name
    // directly, from memory, as a new file. Where a file is there, the
    // delete was ignored and it is the old one, whole: never cut by a
    // create, it is overwritten in place, which can put it back.
    if (!holdsContent(temporaryName))
        return holdsContent(targetName);
    const Made direct = createWhole(targetName, fileCalls.createNew);
    if (direct == Made::NotWhole)
        fileCalls.remove(targetName);   // ours, made new
    const bool saved = direct == Made::Whole || (direct == Made::NotCreated && overwriteInPlace());
    // Should that fail, PEL.$$$ keeps the new content, unless there was
    // no old file to lose.
    if (saved || !targetExists)
        fileCalls.remove(temporaryName);
    return saved;
}

}  // namespace

namespace Dos {

const FileServices& fileServices() {
    static const FileServices services = {openRead, read, close, beginReplace, write, commitReplace, abandonReplace};
    return services;
}

}  // namespace Dos
