// SPDX-License-Identifier: MIT
// The POSIX save's decisions, on the host: platform/posix/files.cpp
// compiled against a folder of this file's own (Posix::fileCalls), which
// fails on cue, under the whole program on the in-memory console. The keys
// c S over an old PEL.CFG, or none, on each way a save goes: replaced; in
// place for a second hard link, a folder the user cannot write, an owner
// the replacement cannot take; on a file system that keeps no modes;
// through a link; under a name that differs from PEL.CFG in case; refused.
// Then every answer that matters of each system call of the save, at each
// call.
//
// The rule for every case: exit 0 and exactly the new file under the name;
// or exit 1 and the file that was there, byte for byte (or still none); or
// exit 1 and the new file, only where the failure came once it was in place
// (the sync after the rename or after the cut). A reason is kept exactly
// when the save failed. Nothing is left beside the file but a temporary one
// that could not be deleted; every other name stays as it was (a second
// hard link the same file, a link a link); a saved file keeps the owner,
// group and mode of the one it replaces; no descriptor or folder stays
// open. What the save rides out (EINTR where the call is made again, a sync
// or a lock the file system cannot do, a short write or read, a temporary
// name taken already, a folder that cannot be listed) ends as the same save
// without it.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/posix/file_calls.h"
#include "platform/posix/files.h"
#include "tests/support/save_decisions.h"

namespace {

// ------------------------------------------------------------ the folder

enum class Call {
    Opendir, Readdir, Closedir, Lstat, Stat, Fstat, Readlink, Geteuid, Faccessat, ClockGettime, Getpid,
    Open, Create, Read, Pread, Write, Pwrite, Fchmod, Fchown, Fsync, Ftruncate, Lock, Close, Rename, Unlink,
};
const char* const callNames[] = {
    "opendir", "readdir", "closedir", "lstat", "stat", "fstat", "readlink", "geteuid", "faccessat", "clock_gettime",
    "getpid", "open", "create", "read", "pread", "write", "pwrite", "fchmod", "fchown", "fsync", "ftruncate",
    "lock", "close", "rename", "unlink",
};

struct Fault {
    enum Kind { None, Error, Short, Nothing, Full } kind = None;
    int error = 0;   // for Error: the errno the call answers
};
// Short: half the bytes moved. Nothing: a write that takes no byte. Full:
// from this call on, no byte more fits on the disk.

std::string errorName(int error) {
    static const std::map<int, const char*> names = {
        {EACCES, "EACCES"}, {EDEADLK, "EDEADLK"}, {EDQUOT, "EDQUOT"}, {EEXIST, "EEXIST"}, {EINTR, "EINTR"},
        {EINVAL, "EINVAL"}, {EIO, "EIO"},         {ENOLCK, "ENOLCK"}, {ENOSPC, "ENOSPC"}, {ENOSYS, "ENOSYS"},
        {ENOTSUP, "ENOTSUP"}, {EPERM, "EPERM"},   {EROFS, "EROFS"},
    };
    const auto found = names.find(error);
    return found == names.end() ? std::to_string(error) : found->second;
}

std::string faultName(const Fault& f) {
    switch (f.kind) {
    case Fault::Error:
        return errorName(f.error);
    case Fault::Short:
        return "short";
    case Fault::Nothing:
        return "0 bytes";
    case Fault::Full:
        return "disk full";
    default:
        return "none";
    }
}

Fault error(int e) { return Fault{Fault::Error, e}; }

// The answers that matter of each call the save makes; none for those that
// cannot fail here. EINTR only where the call is made again. (read is the
// load's; pwrite puts the old bytes back after a failure, where a second
// failure could not be mended.)
std::vector<Fault> faultsOf(Call call) {
    const Fault shortly{Fault::Short, 0}, nothing{Fault::Nothing, 0}, full{Fault::Full, 0};
    switch (call) {
    case Call::Opendir:
        return {error(EACCES), error(EIO)};
    case Call::Readdir:
        return {error(EIO)};
    case Call::Lstat:
        return {error(EACCES), error(EIO)};
    case Call::Stat:
    case Call::Fstat:
    case Call::Readlink:
        return {error(EIO)};
    case Call::Faccessat:
        return {error(EACCES), error(EROFS), error(EIO)};
    case Call::Open:
        return {error(EACCES), error(EIO), error(EINTR)};
    case Call::Create:
        return {error(EACCES), error(ENOSPC), error(EDQUOT), error(EIO), error(EINTR), error(EEXIST)};
    case Call::Pread:
        return {error(EIO), error(EINTR), shortly};
    case Call::Write:
        return {error(EIO), error(ENOSPC), error(EDQUOT), error(EINTR), shortly, nothing, full};
    case Call::Fchmod:
    case Call::Fchown:
        return {error(EPERM), error(ENOTSUP), error(ENOSYS), error(EIO)};
    case Call::Fsync:
        return {error(EIO), error(ENOSPC), error(EINTR), error(EINVAL), error(ENOTSUP)};
    case Call::Ftruncate:
        return {error(EIO), error(EINTR)};
    case Call::Lock:
        return {error(EINTR), error(ENOLCK), error(EINVAL), error(EDEADLK)};
    case Call::Close:
        return {error(EIO)};
    case Call::Rename:
        return {error(EIO), error(ENOSPC), error(EACCES)};
    case Call::Unlink:
        return {error(EIO), error(EACCES)};
    default:
        return {};
    }
}

// What the save rides out at that call: it ends as the save without it.
bool riddenOut(Call call, const Fault& f) {
    if (f.kind == Fault::Short)
        return call == Call::Write || call == Call::Pread;
    if (f.kind != Fault::Error)
        return false;
    switch (call) {
    case Call::Opendir:
    case Call::Readdir:
        return true;   // the name itself, as where no other name matches
    case Call::Open:
    case Call::Pread:
    case Call::Write:
    case Call::Ftruncate:
        return f.error == EINTR;
    case Call::Create:
        return f.error == EINTR || f.error == EEXIST;
    case Call::Fsync:
        return f.error == EINTR || f.error == EINVAL || f.error == ENOTSUP;
    case Call::Lock:
        return f.error == EINTR || f.error == ENOLCK || f.error == EINVAL;
    default:
        return false;
    }
}

constexpr uid_t user = 1000, someoneElse = 4343;
constexpr gid_t usersGroup = 1000, sharedGroup = 4242, strangersGroup = 4444;
constexpr mode_t umaskBits = 022;
constexpr mode_t fatMode = 0755;   // what a FAT mount shows for every file
constexpr int firstDescriptor = 3;

struct Inode {
    std::string bytes;
    uid_t owner = user;
    gid_t group = usersGroup;
    mode_t mode = 0644;
};

struct Entry {
    int inode = -1;      // a file: its index in the folder's inodes
    std::string link;    // else a symbolic link to this name
    uid_t linkOwner = user;
};

struct Descriptor {
    int inode;   // -1: the folder itself
    int flags;
    off_t position;
    bool open;
    bool locked;   // or the file system has no locks
};

struct Listing {
    std::vector<std::string> names;
    size_t next = 0;
    bool open = true;
    dirent entry;
};

struct Folder {
    std::map<std::string, Entry> entries;   // names without a slash: the one folder
    std::vector<Inode> inodes;
    std::vector<Descriptor> descriptors;    // by descriptor less firstDescriptor
    std::deque<Listing> listings;           // a DIR* is the address of one
    uid_t euid = user;
    std::vector<gid_t> groups = {usersGroup};
    bool writable = true;   // by a user other than root
    bool fat = false;       // keeps no owners or modes, and refuses chmod and chown
    size_t room = 1 << 20;  // bytes the disk still takes
    int faultAt = 0;        // the nth call of the save (1-based; 0: none)
    Fault fault;
    bool unlinkFails = false;   // every unlink fails
    bool saveBegun = false;
    std::vector<Call> calls;
    // Filled in as the run goes.
    std::string target;     // the file the save must end in
    std::string newFile;    // its content after a successful save
    bool newAlreadyThere = false;   // the target held the new content when the fault came
    bool unlinkFailed = false;
    std::string problems;
} folder;

int fail(int error) {
    errno = error;
    return -1;
}

Entry* entryOf(const std::string& name) {
    const auto found = folder.entries.find(name);
    return found == folder.entries.end() ? nullptr : &found->second;
}

std::string targetBytes() {
    const Entry* e = entryOf(folder.target);
    return e && e->inode >= 0 ? folder.inodes[size_t(e->inode)].bytes : "";
}

// Counts the call and says which fault, if any, meets it.
Fault meet(Call call) {
    if (!folder.saveBegun)
        return {};
    folder.calls.push_back(call);
    if (call == Call::Unlink && folder.unlinkFails) {
        folder.unlinkFailed = true;
        return error(EIO);
    }
    if (int(folder.calls.size()) != folder.faultAt)
        return {};
    folder.newAlreadyThere = targetBytes() == folder.newFile;
    if (folder.fault.kind == Fault::Full) {
        folder.room = 0;
        return {};
    }
    if (call == Call::Unlink && folder.fault.kind == Fault::Error)
        folder.unlinkFailed = true;
    return folder.fault;
}

// Counts the call; the errno its fault answers, or 0.
int errorAt(Call call) {
    const Fault f = meet(call);
    return f.kind == Fault::Error ? f.error : 0;
}

bool noSlash(const char* path) {
    if (std::strchr(path, '/')) {
        ADD_FAILURE() << "the folder has no subfolders: " << path;
        return false;
    }
    return true;
}

// The file a name stands for, through its links; nullptr with errno.
Entry* follow(const char* path) {
    std::string at = path;
    for (int links = 0; links < 40; ++links) {
        if (!noSlash(at.c_str()))
            return errno = ENOENT, nullptr;
        Entry* e = entryOf(at);
        if (!e)
            return errno = ENOENT, nullptr;
        if (e->inode >= 0)
            return e;
        at = e->link;
    }
    return errno = ELOOP, nullptr;
}

uid_t ownerOf(const Inode& i) { return folder.fat ? user : i.owner; }
gid_t groupOf(const Inode& i) { return folder.fat ? usersGroup : i.group; }
mode_t modeOf(const Inode& i) { return folder.fat ? fatMode : i.mode; }

// Whether the user may read (4) or write (2) the file.
bool allowed(const Inode& i, mode_t bit) {
    if (folder.euid == 0)
        return true;
    if (ownerOf(i) == folder.euid)
        return modeOf(i) & (bit << 6);
    for (gid_t g : folder.groups)
        if (g == groupOf(i))
            return modeOf(i) & (bit << 3);
    return modeOf(i) & bit;
}

bool folderWritable() { return folder.euid == 0 || folder.writable; }

void statOf(int inode, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    st->st_dev = 1;
    st->st_ino = ino_t(inode + 2);
    if (inode < 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return;
    }
    const Inode& i = folder.inodes[size_t(inode)];
    st->st_mode = S_IFREG | modeOf(i);
    for (const auto& e : folder.entries)
        st->st_nlink += e.second.inode == inode;
    st->st_uid = ownerOf(i);
    st->st_gid = groupOf(i);
    st->st_size = off_t(i.bytes.size());
}

Descriptor* descriptorOf(int fd) {
    const size_t index = size_t(fd - firstDescriptor);
    return fd >= firstDescriptor && index < folder.descriptors.size() && folder.descriptors[index].open
               ? &folder.descriptors[index]
               : nullptr;
}

int opened(int inode, int flags) {
    folder.descriptors.push_back(Descriptor{inode, flags, 0, true, false});
    return firstDescriptor + int(folder.descriptors.size()) - 1;
}

bool readable(const Descriptor& d) { return (d.flags & O_ACCMODE) != O_WRONLY; }
bool writable(const Descriptor& d) { return d.inode >= 0 && (d.flags & O_ACCMODE) != O_RDONLY; }

// A file the save did not make is read and written only under the lock,
// so that a second save in place waits.
void inPlaceUnderLock(const Descriptor& d, const char* what) {
    if (!(d.flags & O_CREAT) && !d.locked)
        folder.problems += std::string(what) + " in place without the lock; ";
}

int fakeOpen(const char* path, int flags, mode_t mode) {
    const bool create = flags & O_CREAT;
    const Fault f = meet(create ? Call::Create : Call::Open);
    if (f.kind == Fault::Error)
        return fail(f.error);
    if (std::strcmp(path, ".") == 0)
        return (flags & O_ACCMODE) == O_RDONLY ? opened(-1, flags) : fail(EISDIR);
    if (create) {
        EXPECT_TRUE(flags & O_EXCL) << "a create that may open a file there already";
        if (!noSlash(path))
            return fail(ENOENT);
        if (entryOf(path))
            return fail(EEXIST);
        if (!folderWritable())
            return fail(EACCES);
        folder.inodes.push_back(Inode{"", folder.euid, folder.groups[0], mode & ~umaskBits & 07777});
        folder.entries[path] = Entry{int(folder.inodes.size()) - 1, "", 0};
        return opened(int(folder.inodes.size()) - 1, flags);
    }
    const Entry* e = follow(path);
    if (!e)
        return -1;
    if (flags & O_DIRECTORY)
        return fail(ENOTDIR);
    const Inode& i = folder.inodes[size_t(e->inode)];
    const int access = flags & O_ACCMODE;
    if ((access != O_WRONLY && !allowed(i, 4)) || (access != O_RDONLY && !allowed(i, 2)))
        return fail(EACCES);
    return opened(e->inode, flags);
}

int fakeClose(int fd) {
    const Fault f = meet(Call::Close);
    Descriptor* d = descriptorOf(fd);
    if (!d)
        return fail(EBADF);
    d->open = false;   // the descriptor goes even where the close reports a failure
    return f.kind == Fault::Error ? fail(f.error) : 0;
}

// Half the bytes, for a short read or write; at least one.
size_t part(size_t size, const Fault& f) { return f.kind == Fault::Short ? (size + 1) / 2 : size; }

ssize_t readAt(const Descriptor& d, void* buffer, size_t size, off_t at) {
    const std::string& bytes = folder.inodes[size_t(d.inode)].bytes;
    if (size_t(at) >= bytes.size())
        return 0;
    return ssize_t(bytes.copy(static_cast<char*>(buffer), size, size_t(at)));
}

ssize_t fakeRead(int fd, void* buffer, size_t size) {
    const Fault f = meet(Call::Read);
    if (f.kind == Fault::Error)
        return fail(f.error);
    Descriptor* d = descriptorOf(fd);
    if (!d || d->inode < 0 || !readable(*d))
        return fail(EBADF);
    const ssize_t n = readAt(*d, buffer, part(size, f), d->position);
    d->position += n;
    return n;
}

ssize_t fakePread(int fd, void* buffer, size_t size, off_t at) {
    const Fault f = meet(Call::Pread);
    if (f.kind == Fault::Error)
        return fail(f.error);
    const Descriptor* d = descriptorOf(fd);
    if (!d || d->inode < 0 || !readable(*d))
        return fail(EBADF);
    inPlaceUnderLock(*d, "read");
    return readAt(*d, buffer, part(size, f), at);
}

// What fits: bytes over the old ones take no room, bytes beyond the end do.
ssize_t writeAt(const Descriptor& d, const void* data, size_t size, off_t at, const Fault& f) {
    inPlaceUnderLock(d, "written");
    if (f.kind == Fault::Error)
        return fail(f.error);
    if (f.kind == Fault::Nothing)
        return 0;
    std::string& bytes = folder.inodes[size_t(d.inode)].bytes;
    size_t count = part(size, f);
    const size_t end = size_t(at) + count;
    if (end > bytes.size() && end - bytes.size() > folder.room)
        count = bytes.size() + folder.room > size_t(at) ? bytes.size() + folder.room - size_t(at) : 0;
    if (count == 0)
        return fail(ENOSPC);
    if (size_t(at) + count > bytes.size()) {
        folder.room -= size_t(at) + count - bytes.size();
        bytes.resize(size_t(at) + count);
    }
    bytes.replace(size_t(at), count, static_cast<const char*>(data), count);
    return ssize_t(count);
}

ssize_t fakeWrite(int fd, const void* data, size_t size) {
    const Fault f = meet(Call::Write);
    Descriptor* d = descriptorOf(fd);
    if (!d || !writable(*d))
        return fail(EBADF);
    const ssize_t n = writeAt(*d, data, size, d->position, f);
    if (n > 0)
        d->position += n;
    return n;
}

ssize_t fakePwrite(int fd, const void* data, size_t size, off_t at) {
    const Fault f = meet(Call::Pwrite);
    const Descriptor* d = descriptorOf(fd);
    if (!d || !writable(*d))
        return fail(EBADF);
    return writeAt(*d, data, size, at, f);
}

int fakeStat(const char* path, struct stat* st) {
    if (const int e = errorAt(Call::Stat))
        return fail(e);
    const Entry* e = follow(path);
    if (!e)
        return -1;
    statOf(e->inode, st);
    return 0;
}

int fakeLstat(const char* path, struct stat* st) {
    if (const int e = errorAt(Call::Lstat))
        return fail(e);
    if (!noSlash(path))
        return fail(ENOENT);
    const Entry* e = entryOf(path);
    if (!e)
        return fail(ENOENT);
    if (e->inode >= 0) {
        statOf(e->inode, st);
        return 0;
    }
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFLNK | 0777;
    st->st_uid = e->linkOwner;
    st->st_nlink = 1;
    st->st_size = off_t(e->link.size());
    return 0;
}

int fakeFstat(int fd, struct stat* st) {
    if (const int e = errorAt(Call::Fstat))
        return fail(e);
    const Descriptor* d = descriptorOf(fd);
    if (!d)
        return fail(EBADF);
    statOf(d->inode, st);
    return 0;
}

ssize_t fakeReadlink(const char* path, char* target, size_t size) {
    if (const int e = errorAt(Call::Readlink))
        return fail(e);
    const Entry* e = entryOf(path);
    if (!e)
        return fail(ENOENT);
    if (e->inode >= 0)
        return fail(EINVAL);
    return ssize_t(e->link.copy(target, size));
}

int fakeFaccessat(int at, const char* path, int mode, int flags) {
    EXPECT_EQ(at, AT_FDCWD);
    EXPECT_EQ(mode, W_OK);
    EXPECT_EQ(flags, AT_EACCESS) << "the check is for the effective user";
    if (const int e = errorAt(Call::Faccessat))
        return fail(e);
    const Entry* e = follow(path);
    if (!e)
        return -1;
    return allowed(folder.inodes[size_t(e->inode)], 2) ? 0 : fail(EACCES);
}

Inode* inodeOf(int fd) {
    const Descriptor* d = descriptorOf(fd);
    return d && d->inode >= 0 ? &folder.inodes[size_t(d->inode)] : nullptr;
}

int fakeFchmod(int fd, mode_t mode) {
    if (const int e = errorAt(Call::Fchmod))
        return fail(e);
    Inode* i = inodeOf(fd);
    if (!i)
        return fail(EBADF);
    if (folder.fat || (folder.euid != 0 && folder.euid != i->owner))
        return fail(EPERM);
    i->mode = mode & 07777;
    return 0;
}

// Root gives a file to anyone; its owner only to a group of theirs.
int fakeFchown(int fd, uid_t owner, gid_t group) {
    if (const int e = errorAt(Call::Fchown))
        return fail(e);
    Inode* i = inodeOf(fd);
    if (!i)
        return fail(EBADF);
    if (folder.fat)
        return fail(EPERM);
    if (folder.euid != 0) {
        bool ours = false;
        for (gid_t g : folder.groups)
            ours = ours || g == group;
        if (folder.euid != i->owner || owner != i->owner || !ours)
            return fail(EPERM);
    }
    i->owner = owner;
    i->group = group;
    return 0;
}

int fakeFsync(int fd) {
    if (const int e = errorAt(Call::Fsync))
        return fail(e);
    return descriptorOf(fd) ? 0 : fail(EBADF);
}

int fakeFtruncate(int fd, off_t length) {
    if (const int e = errorAt(Call::Ftruncate))
        return fail(e);
    const Descriptor* d = descriptorOf(fd);
    if (!d || !writable(*d))
        return fail(EBADF);
    inPlaceUnderLock(*d, "cut");
    std::string& bytes = folder.inodes[size_t(d->inode)].bytes;
    if (size_t(length) > bytes.size())
        return fail(EPERM);   // the save only ever cuts
    folder.room += bytes.size() - size_t(length);
    bytes.resize(size_t(length));
    return 0;
}

int fakeLockWait(int fd, struct flock* lock) {
    const Fault f = meet(Call::Lock);
    EXPECT_EQ(lock->l_type, F_WRLCK);
    EXPECT_EQ(lock->l_len, 0) << "not the whole file";
    Descriptor* d = descriptorOf(fd);
    if (!d)
        return fail(EBADF);
    // A file system without locks: the save goes on unlocked.
    d->locked = f.kind != Fault::Error || f.error == ENOLCK || f.error == EINVAL;
    return f.kind == Fault::Error ? fail(f.error) : 0;
}

int fakeRename(const char* from, const char* to) {
    if (const int e = errorAt(Call::Rename))
        return fail(e);
    if (!noSlash(from) || !noSlash(to))
        return fail(ENOENT);
    if (!folderWritable())
        return fail(EACCES);
    const Entry* e = entryOf(from);
    if (!e)
        return fail(ENOENT);
    const Entry moved = *e;
    folder.entries.erase(from);
    folder.entries[to] = moved;
    return 0;
}

int fakeUnlink(const char* path) {
    if (const int e = errorAt(Call::Unlink))
        return fail(e);
    if (!noSlash(path))
        return fail(ENOENT);
    if (!folderWritable())
        return fail(EACCES);
    return folder.entries.erase(path) ? 0 : fail(ENOENT);
}

// The names come in the order opposite to their bytes', so that the case
// lookup's own ordering shows.
DIR* fakeOpendir(const char* path) {
    if (const int e = errorAt(Call::Opendir))
        return errno = e, nullptr;
    if (std::strcmp(path, ".") != 0)
        return errno = ENOENT, nullptr;
    folder.listings.emplace_back();
    Listing& l = folder.listings.back();
    l.names = {".", ".."};
    for (auto e = folder.entries.rbegin(); e != folder.entries.rend(); ++e)
        l.names.push_back(e->first);
    return reinterpret_cast<DIR*>(&l);
}

Listing* listingOf(DIR* handle) {
    for (Listing& l : folder.listings)
        if (reinterpret_cast<DIR*>(&l) == handle && l.open)
            return &l;
    ADD_FAILURE() << "a folder handle that is not open";
    return nullptr;
}

struct dirent* fakeReaddir(DIR* handle) {
    const Fault f = meet(Call::Readdir);
    Listing* l = listingOf(handle);
    if (f.kind == Fault::Error || !l)
        return errno = l ? f.error : EBADF, nullptr;
    if (l->next == l->names.size())
        return nullptr;   // the end leaves errno as it was
    std::memset(&l->entry, 0, sizeof l->entry);
    std::snprintf(l->entry.d_name, sizeof l->entry.d_name, "%s", l->names[l->next++].c_str());
    return &l->entry;
}

int fakeClosedir(DIR* handle) {
    meet(Call::Closedir);
    Listing* l = listingOf(handle);
    if (!l)
        return fail(EBADF);
    l->open = false;
    return 0;
}

uid_t fakeGeteuid() {
    meet(Call::Geteuid);
    return folder.euid;
}

pid_t fakeGetpid() {
    meet(Call::Getpid);
    return 4321;
}

int fakeClockGettime(clockid_t, struct timespec* now) {
    meet(Call::ClockGettime);
    now->tv_sec = 1800000000;
    now->tv_nsec = 123456789;
    return 0;
}

// -------------------------------------------------------------- the paths

// One way a save goes, as the folder is before it, and how a save without
// a fault ends there.
struct SavePath {
    const char* name = "";
    const char* target = "PEL.CFG";   // the file the save goes to
    bool oldPresent = true;           // there with the old content
    uid_t owner = user;
    gid_t group = usersGroup;
    mode_t mode = 0644;
    bool asRoot = false;
    std::vector<gid_t> groups = {usersGroup};
    bool folderWritable = true;
    bool fat = false;
    bool throughLink = false;         // PEL.CFG a link to the target
    uid_t linkOwner = user;
    const char* secondName = nullptr;     // a hard link to the target
    const char* alsoMatching = nullptr;   // a second name that differs only in case
    bool loadsOld = true;             // the start reads the old colours, where they are there
    // Without a fault:
    int exitCode = 0;
    const char* file = "new file";    // "new file", "same file" (in place or untouched), "none"
    std::string reason;
    // A fault at listing the folder changes the name the save takes, so the
    // sweep leaves it to a row of its own.
    bool listingDecides = false;
};

void PrintTo(const SavePath& p, std::ostream* out) { *out << p.name; }

template <typename Arrange>
SavePath path(const char* name, Arrange arrange) {
    SavePath p;
    p.name = name;
    arrange(p);
    return p;
}

const std::vector<SavePath>& savePaths() {
    static const std::vector<SavePath> paths = {
        path("replaced", [](SavePath&) {}),
        path("a first file", [](SavePath& p) { p.oldPresent = false; }),
        path("replaced by root, another user's file", [](SavePath& p) {
            p.asRoot = true;
            p.groups = {0};
            p.owner = someoneElse;
            p.group = strangersGroup;
            p.mode = 0640;
        }),
        // The replacement starts as the user's, in the user's group, mode
        // 0600: it takes the group and the mode.
        path("replaced, another group of the user's and a mode of its own", [](SavePath& p) {
            p.groups = {usersGroup, sharedGroup};
            p.group = sharedGroup;
            p.mode = 0604;
        }),
        path("in place, a second hard link", [](SavePath& p) {
            p.secondName = "other.cfg";
            p.file = "same file";
        }),
        path("in place, a folder the user cannot write", [](SavePath& p) {
            p.folderWritable = false;
            p.file = "same file";
        }),
        path("refused, a folder the user cannot write, no old file", [](SavePath& p) {
            p.oldPresent = false;
            p.folderWritable = false;
            p.exitCode = 1;
            p.file = "none";
            p.reason = std::strerror(EACCES);
        }),
        // A replacement could not be given back to its owner.
        path("in place, another user's file shared in a group", [](SavePath& p) {
            p.groups = {usersGroup, sharedGroup};
            p.owner = someoneElse;
            p.group = sharedGroup;
            p.mode = 0664;
            p.file = "same file";
        }),
        path("replaced on FAT, which keeps no modes", [](SavePath& p) { p.fat = true; }),
        path("a first file on FAT", [](SavePath& p) {
            p.fat = true;
            p.oldPresent = false;
        }),
        path("through a link", [](SavePath& p) {
            p.throughLink = true;
            p.target = "real.cfg";
        }),
        path("through a link to a file not made yet", [](SavePath& p) {
            p.throughLink = true;
            p.target = "real.cfg";
            p.oldPresent = false;
        }),
        path("refused, a link of another user's", [](SavePath& p) {
            p.throughLink = true;
            p.target = "real.cfg";
            p.linkOwner = someoneElse;
            p.exitCode = 1;
            p.file = "same file";
            p.reason = "it is a link that another user owns";
        }),
        path("pel.cfg, where there is no PEL.CFG", [](SavePath& p) {
            p.target = "pel.cfg";
            p.listingDecides = true;
        }),
        path("refused, pel.cfg and Pel.Cfg", [](SavePath& p) {
            p.target = "pel.cfg";
            p.alsoMatching = "Pel.Cfg";
            p.loadsOld = false;
            p.listingDecides = true;
            p.exitCode = 1;
            p.file = "same file";
            p.reason = "Pel.Cfg and pel.cfg both stand for it; keep one";
        }),
        // As on DOS, a file without write bits is read-only, even for root.
        path("refused, no write bits, as root", [](SavePath& p) {
            p.asRoot = true;
            p.groups = {0};
            p.mode = 0444;
            p.exitCode = 1;
            p.file = "same file";
            p.reason = std::strerror(EACCES);
        }),
        // Only in place could save it, and its old bytes cannot be read.
        path("refused, write-only in a folder the user cannot write", [](SavePath& p) {
            p.mode = 0200;
            p.folderWritable = false;
            p.loadsOld = false;
            p.exitCode = 1;
            p.file = "same file";
            p.reason = "it cannot be read, and overwriting it in place needs its old bytes";
        }),
    };
    return paths;
}

const SavePath& pathNamed(const std::string& name) {
    for (const SavePath& p : savePaths())
        if (name == p.name)
            return p;
    ADD_FAILURE() << "no path " << name;
    return savePaths()[0];
}

// -------------------------------------------------------------- the runs

using SaveDecisions::oldFile;

struct Outcome {
    int exitCode = -1;
    std::string reason;        // Posix::saveFailure(), "" for none
    std::string target;        // "absent", "old", "new", or how many bytes of neither
    std::string file;          // "new file", "same file", "none"
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::string left;          // names beside it that were not there: "temporary" for one of ours
    std::string problems;      // every other name, descriptor and folder handle as it should be; "" when so
    std::vector<Call> calls;
    bool newAlreadyThere = false;
    bool unlinkFailed = false;
};

void add(const std::string& name, const Inode& i) {
    folder.inodes.push_back(i);
    folder.entries[name] = Entry{int(folder.inodes.size()) - 1, "", 0};
}

// The save, marked where it begins: the calls from there on are the save's.
int beginMarked(const char* name) {
    folder.saveBegun = true;
    return Posix::fileServices().beginReplace(name);
}

bool isTemporaryOf(const std::string& name, const std::string& target) {
    return name.size() == target.size() + 7 && name.compare(0, target.size() + 1, target + ".") == 0;
}

Outcome runSave(const SavePath& p, int faultAt, Fault fault, bool unlinkFails = false) {
    folder = Folder{};
    folder.euid = p.asRoot ? 0 : user;
    folder.groups = p.groups;
    folder.writable = p.folderWritable;
    folder.fat = p.fat;
    folder.target = p.target;
    const bool fromOld = p.loadsOld && p.oldPresent;
    folder.newFile = SaveDecisions::newFile(fromOld);
    if (p.oldPresent)
        add(p.target, Inode{oldFile(), p.owner, p.group, p.mode});
    if (p.throughLink)
        folder.entries["PEL.CFG"] = Entry{-1, p.target, p.linkOwner};
    if (p.secondName)
        folder.entries[p.secondName] = folder.entries[p.target];
    if (p.alsoMatching)
        add(p.alsoMatching, Inode{oldFile(), p.owner, p.group, p.mode});
    const std::map<std::string, Entry> before = folder.entries;
    folder.faultAt = faultAt;
    folder.fault = fault;
    folder.unlinkFails = unlinkFails;

    FileServices marked = Posix::fileServices();
    marked.beginReplace = beginMarked;
    Outcome o;
    o.exitCode = SaveDecisions::runColourKeyAndSave(marked);
    o.reason = Posix::saveFailure() ? Posix::saveFailure() : "";
    o.calls = folder.calls;
    o.newAlreadyThere = folder.newAlreadyThere;
    o.unlinkFailed = folder.unlinkFailed;

    const Entry* target = entryOf(p.target);
    const bool present = target && target->inode >= 0;
    const Inode none;
    const Inode& after = present ? folder.inodes[size_t(target->inode)] : none;
    o.target = SaveDecisions::describe(present, after.bytes, fromOld);
    o.file = !present ? "none" : p.oldPresent && target->inode == before.at(p.target).inode ? "same file" : "new file";
    o.owner = ownerOf(after);
    o.group = groupOf(after);
    o.mode = modeOf(after);

    for (const auto& e : folder.entries) {
        if (before.count(e.first) || e.first == p.target)
            continue;
        o.left += std::string(o.left.empty() ? "" : " ") + (isTemporaryOf(e.first, p.target) ? "temporary" : e.first);
    }
    const std::string secondName = p.secondName ? p.secondName : "";
    for (const auto& e : before) {
        const Entry* now = entryOf(e.first);
        if (e.first == p.target)
            continue;
        if (!now)
            o.problems += e.first + " gone; ";
        else if (e.second.inode < 0 && (now->inode >= 0 || now->link != e.second.link))
            o.problems += e.first + " no longer the link it was; ";
        else if (e.first == secondName && (!target || now->inode != target->inode))
            o.problems += e.first + " no longer the same file; ";
        else if (e.second.inode >= 0 && e.first != secondName &&
                 (now->inode != e.second.inode || folder.inodes[size_t(now->inode)].bytes != oldFile()))
            o.problems += e.first + " changed; ";
    }
    o.problems += folder.problems;
    for (const Descriptor& d : folder.descriptors)
        if (d.open)
            o.problems += "a descriptor left open; ";
    for (const Listing& l : folder.listings)
        if (l.open)
            o.problems += "a folder left open; ";
    return o;
}

std::string callList(const std::vector<Call>& calls) { return SaveDecisions::callList(calls, callNames); }

std::string breaksTheRule(const SavePath& p, const Outcome& o) {
    std::string broken = SaveDecisions::breaksTheRule(p.oldPresent, o.exitCode, o.target, false, o.newAlreadyThere);
    if ((o.exitCode == 1) != !o.reason.empty())
        broken += "; exit " + std::to_string(o.exitCode) + " with the reason \"" + o.reason + "\"";
    if (o.exitCode == 0 && p.oldPresent && !p.fat && (o.owner != p.owner || o.group != p.group || o.mode != p.mode))
        broken += "; owner, group or mode not kept";
    if (!o.left.empty() && !(o.unlinkFailed && o.left == "temporary"))
        broken += "; left beside it: " + o.left;
    return broken + o.problems;
}

// ------------------------------------------------------------ the tables

TEST(PosixSaveDecisions, APlainSaveReplacesTheOldFile) {
    for (bool present : {true, false}) {
        const Outcome o = runSave(pathNamed(present ? "replaced" : "a first file"), 0, {});
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.target, "new");
        EXPECT_EQ(o.left, "");
        // Looked up, checked, made beside, given the old mode, written,
        // synced, renamed over, and the folder synced.
        EXPECT_EQ(callList(o.calls),
                  std::string("opendir readdir readdir readdir closedir lstat ") +
                      (present ? "faccessat " : "") + "clock_gettime getpid create " + (present ? "fstat fchmod " : "") +
                      "write fsync close rename open fsync close")
            << (present ? "over an old file" : "no old file");
    }
}

class PosixSavePath : public ::testing::TestWithParam<SavePath> {};

TEST_P(PosixSavePath, EndsAsTheTableSays) {
    const SavePath& p = GetParam();
    const Outcome o = runSave(p, 0, {});
    EXPECT_EQ(o.exitCode, p.exitCode) << o.reason << "; " << callList(o.calls);
    EXPECT_EQ(o.target, p.exitCode == 0 ? "new" : p.oldPresent ? "old" : "absent");
    EXPECT_EQ(o.file, p.file);
    EXPECT_EQ(o.reason, p.reason);
    EXPECT_EQ(breaksTheRule(p, o), "");
    if (p.exitCode == 0 && !p.oldPresent) {
        // As any program makes a file: 0666 less the umask.
        EXPECT_EQ(o.mode, p.fat ? fatMode : 0644u);
    }
    if (p.fat) {
        for (Call c : o.calls)
            EXPECT_TRUE(c != Call::Fchmod && c != Call::Fchown) << "asked FAT to keep a mode: " << callList(o.calls);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWayASaveGoes, PosixSavePath, ::testing::ValuesIn(savePaths()),
                         [](const ::testing::TestParamInfo<SavePath>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The faults by name: the nth call of its kind in the save that meets it
// on one path, and what must come of it.
struct NamedCase {
    const char* name;
    const char* path;
    Call call;
    int occurrence;
    Fault fault;
    bool unlinkFails;
    int exitCode;
    const char* target;
    const char* file;
    std::string reason;
    const char* left;
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

const NamedCase namedCases[] = {
    // The rename is done by then: the new file is there, but not for sure.
    {"folder_sync_fails", "replaced", Call::Fsync, 2, error(EIO), false, 1, "new", "new file", strerror(EIO), ""},
    {"file_sync_fails", "replaced", Call::Fsync, 1, error(EIO), false, 1, "old", "same file", strerror(EIO), ""},
    // A write that takes nothing would take nothing again.
    {"write_takes_nothing", "replaced", Call::Write, 1, {Fault::Nothing, 0}, false, 1, "old", "same file",
     "the file system took no bytes", ""},
    {"disk_full", "replaced", Call::Write, 1, {Fault::Full, 0}, false, 1, "old", "same file", strerror(ENOSPC), ""},
    {"rename_fails", "replaced", Call::Rename, 1, error(EIO), false, 1, "old", "same file", strerror(EIO), ""},
    // No replacement can be made, or given the old mode: in place.
    {"create_fails", "replaced", Call::Create, 1, error(ENOSPC), false, 0, "new", "same file", "", ""},
    {"chmod_refused", "replaced", Call::Fchmod, 1, error(EPERM), false, 0, "new", "same file", "", ""},
    {"stat_of_the_replacement_fails", "replaced", Call::Fstat, 1, error(EIO), false, 0, "new", "same file", "", ""},
    // In place: the old bytes go back where the new ones went.
    {"in_place_write_fails", "in place, a second hard link", Call::Write, 1, error(EIO), false, 1, "old", "same file",
     strerror(EIO), ""},
    {"in_place_old_bytes_unreadable", "in place, a second hard link", Call::Pread, 1, error(EIO), false, 1, "old",
     "same file", strerror(EIO), ""},
    {"in_place_sync_fails", "in place, a second hard link", Call::Fsync, 1, error(EIO), false, 1, "old", "same file",
     strerror(EIO), ""},
    {"in_place_cut_fails", "in place, a second hard link", Call::Ftruncate, 1, error(EIO), false, 1, "old",
     "same file", strerror(EIO), ""},
    // Once cut there is no way back.
    {"in_place_sync_after_the_cut_fails", "in place, a second hard link", Call::Fsync, 2, error(EIO), false, 1, "new",
     "same file", strerror(EIO), ""},
    {"in_place_deadlock", "in place, a second hard link", Call::Lock, 1, error(EDEADLK), false, 1, "old", "same file",
     strerror(EDEADLK), ""},
    // The replacement that cannot be deleted stays; nothing else does.
    {"file_sync_fails_and_no_unlink", "replaced", Call::Fsync, 1, error(EIO), true, 1, "old", "same file",
     strerror(EIO), "temporary"},
    {"chown_refused_and_no_unlink", "in place, another user's file shared in a group", Call::Unlink, 1, {}, true, 0,
     "new", "same file", "", "temporary"},
    // The folder cannot be listed while the save looks for pel.cfg: the
    // save takes PEL.CFG itself, as where none matches.
    {"listing_fails_beside_pel_cfg", "pel.cfg, where there is no PEL.CFG", Call::Readdir, 1, error(EIO), false, 0,
     "old", "same file", "", "PEL.CFG"},
};

class PosixSaveFault : public ::testing::TestWithParam<NamedCase> {};

TEST_P(PosixSaveFault, EndsAsTheTableSays) {
    const NamedCase& c = GetParam();
    const SavePath& p = pathNamed(c.path);
    const std::vector<Call> calls = runSave(p, 0, {}, c.unlinkFails).calls;
    int at = SaveDecisions::whereIs(calls, c.call, c.occurrence);
    ASSERT_GT(at, 0) << "the plain save makes no " << callNames[int(c.call)] << " number " << c.occurrence << ": "
                     << callList(calls);
    if (c.fault.kind == Fault::None)
        at = 0;
    const Outcome o = runSave(p, at, c.fault, c.unlinkFails);
    EXPECT_EQ(o.exitCode, c.exitCode) << callList(o.calls);
    EXPECT_EQ(o.target, c.target) << callList(o.calls);
    EXPECT_EQ(o.file, c.file);
    EXPECT_EQ(o.reason, c.reason);
    EXPECT_EQ(o.left, c.left);
    EXPECT_EQ(o.problems, "");
    if (std::string(c.name) == "listing_fails_beside_pel_cfg") {
        const Entry* made = entryOf("PEL.CFG");
        ASSERT_TRUE(made && made->inode >= 0);
        EXPECT_EQ(folder.inodes[size_t(made->inode)].bytes, SaveDecisions::newFile(true));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, PosixSaveFault, ::testing::ValuesIn(namedCases),
                         [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

// Every answer of every call of the save, at each call, on every path,
// also with every unlink failing.
TEST(PosixSaveDecisions, EveryFaultAtEveryCallKeepsTheRule) {
    int runs = 0;
    for (const SavePath& p : savePaths())
        for (bool unlinkFails : {false, true}) {
            const Outcome plain = runSave(p, 0, {}, unlinkFails);
            for (size_t at = 1; at <= plain.calls.size(); ++at) {
                const Call call = plain.calls[at - 1];
                if (p.listingDecides && (call == Call::Opendir || call == Call::Readdir))
                    continue;
                for (const Fault& fault : faultsOf(call)) {
                    const Outcome o = runSave(p, int(at), fault, unlinkFails);
                    ++runs;
                    const std::string where = faultName(fault) + " at call " + std::to_string(at) + " (" +
                                              callNames[int(call)] + ") of " + callList(o.calls) + "; " + p.name +
                                              (unlinkFails ? "; every unlink failing" : "");
                    if (riddenOut(call, fault)) {
                        EXPECT_EQ(o.exitCode, plain.exitCode) << where;
                        EXPECT_EQ(o.target, plain.target) << where;
                        EXPECT_EQ(o.file, plain.file) << where;
                        EXPECT_EQ(o.reason, plain.reason) << where;
                        EXPECT_EQ(o.left, plain.left) << where;
                    }
                    EXPECT_EQ(breaksTheRule(p, o), "") << where;
                    // The new bytes may not be on the disk.
                    if (call == Call::Fsync && !riddenOut(call, fault)) {
                        EXPECT_EQ(o.exitCode, 1) << "a failed sync passed for a save: " << where;
                    }
                    if (fault.kind == Fault::Nothing && size_t(at) < o.calls.size()) {
                        EXPECT_NE(o.calls[at], Call::Write) << "a write that took nothing was made again: " << where;
                    }
                }
            }
        }
    std::printf("%d faults injected\n", runs);
}

}  // namespace

// The folder above, as the POSIX file services see it.
namespace Posix {
const FileCalls fileCalls = {
    fakeOpen,    fakeClose,  fakeRead,    fakePread,    fakeWrite,   fakePwrite,    fakeStat,     fakeLstat,
    fakeFstat,   fakeReadlink, fakeFaccessat, fakeFchmod, fakeFchown, fakeFsync,     fakeFtruncate, fakeLockWait,
    fakeRename,  fakeUnlink, fakeOpendir, fakeReaddir,  fakeClosedir, fakeGeteuid,  fakeGetpid,   fakeClockGettime,
};
}  // namespace Posix
