// SPDX-License-Identifier: MIT
// The system calls themselves are Posix::fileCalls (file_calls.h), which a
// test on the host fills with a folder of its own.
#include "platform/posix/files.h"

#include "platform/posix/file_calls.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

// The build asks for 64-bit file sizes and times (_FILE_OFFSET_BITS,
// _TIME_BITS): on a 32-bit machine without them, a PEL.CFG of 2 GiB or more
// or with a time stamp after 2038 could be neither read nor saved over, as
// stat() fails on it. glibc has 64-bit times there since 2.34.
static_assert(sizeof(off_t) >= 8, "off_t must be 64-bit: build with -D_FILE_OFFSET_BITS=64");
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
static_assert(sizeof(time_t) >= 8, "time_t must be 64-bit: build with -D_TIME_BITS=64");
#endif

namespace {

using Posix::fileCalls;

bool (*readStop)() = nullptr;

// The first reason a save failed; empty while nothing has.
char failure[128];

void noteFailure(const char* why) {
    if (!failure[0])
        snprintf(failure, sizeof failure, "%s", why);
}

void noteError(int error) { noteFailure(strerror(error)); }

// Answers that say the file system cannot do it, not that it failed.
bool notSupported(int error) { return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// 0, or the error of a sync the file system could do and did not.
int syncToDisk(int fd) {
    for (;;) {
        if (fileCalls.fsync(fd) == 0)
            return 0;
        if (errno != EINTR)
            return notSupported(errno) ? 0 : errno;
    }
}

int openNoWait(const char* name, int flags) {
    int fd;
    do
        fd = fileCalls.open(name, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether two names differ at most in the case of ASCII letters, which DOS
// does not tell apart.
bool sameButForCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// Why no name could be taken for the file, where several match it.
char ambiguity[128];

// The name in the current folder that stands for `name`: the name itself
// where a file has it exactly; else the one name that differs from it only
// in case, as a game folder unpacked from DOS media or a zip may hold
// pel.cfg, which DOS finds when the game opens PEL.CFG; else, where none
// does or the folder cannot be listed, the name itself. nullptr where
// several names match: the game may read any of them, so none is taken,
// and a new file beside them would only make one more.
const char* nameInFolder(const char* name) {
    static char found[2][64];   // the first two matches in byte order
    if (strchr(name, '/') || strlen(name) >= sizeof found[0])
        return name;
    DIR* folder = fileCalls.opendir(".");
    if (!folder)
        return name;
    bool exact = false;
    int matches = 0;
    errno = 0;
    while (const dirent* entry = fileCalls.readdir(folder)) {
        if (strcmp(entry->d_name, name) == 0) {
            exact = true;
            break;
        }
        if (!sameButForCase(entry->d_name, name))
            continue;
        // A match is as long as the name, so it fits.
        if (matches == 0 || strcmp(entry->d_name, found[0]) < 0) {
            strcpy(found[1], found[0]);
            strcpy(found[0], entry->d_name);
        } else if (matches == 1 || strcmp(entry->d_name, found[1]) < 0) {
            strcpy(found[1], entry->d_name);
        }
        ++matches;
    }
    const bool listed = exact || errno == 0;
    fileCalls.closedir(folder);
    if (exact || !listed || matches == 0)
        return name;
    if (matches == 1)
        return found[0];
    snprintf(ambiguity, sizeof ambiguity, matches == 2 ? "%s and %s both stand for it; keep one"
                                                       : "%s, %s and others stand for it; keep one",
             found[0], found[1]);
    return nullptr;
}

// Only a regular file: a FIFO would wait for a writer, a device could give
// bytes for ever, a terminal would take the user's keys. The name is looked
// at before the open, so that no device is opened at all, and the open file
// after it, in case the name changed in between.
int openRead(const char* name) {
    name = nameInFolder(name);
    if (!name)
        return -1;
    struct stat named, opened;
    if (fileCalls.stat(name, &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    const int fd = openNoWait(name, O_RDONLY);
    if (fd < 0)
        return -1;
    if (fileCalls.fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        fileCalls.close(fd);
        return -1;
    }
    return fd;
}

uint16_t readBytes(int fd, uint8_t* buffer, uint16_t size) {
    for (;;) {
        if (readStop && readStop())
            return 0;
        const ssize_t n = fileCalls.read(fd, buffer, size);
        if (n >= 0)
            return static_cast<uint16_t>(n);
        if (errno != EINTR)
            return 0;   // a read failure ends the readable content
    }
}

void closeFile(int fd) { fileCalls.close(fd); }

// One save at a time: the program saves once per run.
struct Save {
    enum Way { None, Replacing, InPlace } way = None;
    int fd = -1;
    char target[PATH_MAX];      // the file itself, after the user's links
    char temporary[PATH_MAX];   // the replacement, beside the target
    // In place: the old bytes that the writes cover, to put back after a
    // failure; the old length; how far the writes have come.
    uint8_t oldBytes[4096];
    off_t oldSize;
    off_t position;
} save;

bool copyPath(char (&to)[PATH_MAX], const char* from, size_t length) {
    if (length >= sizeof to) {
        noteError(ENAMETOOLONG);
        return false;
    }
    memcpy(to, from, length);
    to[length] = '\0';
    return true;
}

// Follows `name` through the links that the user owns, as an editor saves
// through a link. A link that anyone else owns is not followed: in a shared
// folder it may have been planted to make us overwrite another file.
// `exists` false: nothing is there yet under the final name.
bool findTarget(const char* name, struct stat& found, bool& exists) {
    if (!copyPath(save.target, name, strlen(name)))
        return false;
    for (int links = 0;; ++links) {
        if (fileCalls.lstat(save.target, &found) != 0) {
            if (errno != ENOENT) {
                noteError(errno);
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(found.st_mode)) {
            exists = true;
            return true;
        }
        if (found.st_uid != fileCalls.geteuid()) {
            noteFailure("it is a link that another user owns");
            return false;
        }
        if (links == 32) {
            noteError(ELOOP);
            return false;
        }
        char link[PATH_MAX];
        const ssize_t length = fileCalls.readlink(save.target, link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) >= sizeof link) {
            noteError(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        // A relative link is taken from the folder the link is in.
        char next[PATH_MAX];
        const char* slash = strrchr(save.target, '/');
        const size_t folder = link[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - save.target) + 1;
        if (folder + static_cast<size_t>(length) >= sizeof next) {
            noteError(ENAMETOOLONG);
            return false;
        }
        memcpy(next, save.target, folder);
        memcpy(next + folder, link, static_cast<size_t>(length));
        next[folder + static_cast<size_t>(length)] = '\0';
        memcpy(save.target, next, sizeof next);
    }
}

// A new file beside the target, under the target's name and six random
// letters and digits, made with `mode` less the umask, as any program makes
// a file. -1 with errno where none can be made.
int createBeside(mode_t mode) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const size_t length = strlen(save.target);
    if (length + 8 > sizeof save.temporary) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(save.temporary, save.target, length);
    save.temporary[length] = '.';
    save.temporary[length + 7] = '\0';
    struct timespec now;
    fileCalls.clockGettime(CLOCK_REALTIME, &now);
    uint64_t bits = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
                    static_cast<uint64_t>(fileCalls.getpid()) << 40;
    for (int tries = 0; tries < 100; ++tries) {
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        uint64_t name = bits >> 28;
        for (size_t i = 0; i < 6; ++i, name /= 62)
            save.temporary[length + 1 + i] = letters[name % 62];
        int fd;
        do
            fd = fileCalls.open(save.temporary, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The old file's owner, group and mode on the replacement, changing only
// what differs: a file system that keeps none of them (FAT) shows the
// same ones for every file, and refuses even a chmod or chown to what a
// file has. false where they cannot be given, so that the file is
// overwritten in place instead.
bool takeOwnerAndMode(int fd, const struct stat& existing) {
    struct stat made;
    if (fileCalls.fstat(fd, &made) != 0)
        return false;
    const mode_t mode = existing.st_mode & 07777;
    if (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid)
        return (made.st_mode & 07777) == mode || fileCalls.fchmod(fd, mode) == 0;
    // Root can give the file back to its owner; anyone else can only keep
    // a group that is one of theirs. The mode after the chown, which may
    // clear the set-ID bits.
    return fileCalls.fchown(fd, existing.st_uid, existing.st_gid) == 0 && fileCalls.fchmod(fd, mode) == 0;
}

// The new content goes into a new file beside the target, which takes the
// target's name only when it is whole. A first PEL.CFG is made as any new
// file is, with the mode that the umask, or a file system that keeps no
// modes, gives it; a replacement starts as the user's alone and then takes
// the old file's owner, group and mode. -1 when that cannot be done;
// nothing is left behind then.
int beginReplacement(const struct stat* existing) {
    const int fd = createBeside(existing ? 0600 : 0666);
    if (fd < 0) {
        if (!existing)
            noteError(errno);
        return -1;
    }
    if (existing && !takeOwnerAndMode(fd, *existing)) {
        fileCalls.close(fd);
        fileCalls.unlink(save.temporary);
        return -1;
    }
    save.way = Save::Replacing;
    save.fd = fd;
    return fd;
}

// Another save of the same file in place (a second pelcfg, through another
// name) waits until this one is done, so that the two never mix: the lock
// is held from before the old bytes are read until the file is cut to the
// new length and closed. A break ends the wait, and the save with it. A
// file system without locks saves unlocked, as it did before there were any.
bool lockWholeFile(int fd) {
    struct flock whole;
    std::memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    for (;;) {
        if (fileCalls.lockWait(fd, &whole) == 0 || errno == ENOLCK || notSupported(errno))
            return true;
        if (errno != EINTR || (readStop && readStop())) {
            noteError(errno);
            return false;
        }
    }
}

// Overwriting the file itself: whatever it is linked as and whoever owns it
// stays, at the price that a crash in the middle may leave it half written.
// Only where its old bytes can be read, to be put back should a write fail:
// without them a failure would leave neither the old colours nor the new.
int beginInPlace(const struct stat& existing) {
    const int fd = openNoWait(save.target, O_RDWR);
    if (fd < 0) {
        if (errno == EACCES)
            noteFailure("it cannot be read, and overwriting it in place needs its old bytes");
        else
            noteError(errno);
        return -1;
    }
    struct stat opened;
    if (!lockWholeFile(fd)) {
        fileCalls.close(fd);
        return -1;
    }
    // Its length as the lock found it: another save may have just ended.
    if (fileCalls.fstat(fd, &opened) != 0 || !sameFile(opened, existing) || !S_ISREG(opened.st_mode)) {
        fileCalls.close(fd);
        noteFailure("it changed while it was being saved");
        return -1;
    }
    save.way = Save::InPlace;
    save.fd = fd;
    save.oldSize = opened.st_size;
    save.position = 0;
    return fd;
}

int beginReplace(const char* name) {
    failure[0] = '\0';
    if (save.way != Save::None) {
        noteError(EBUSY);
        return -1;
    }
    name = nameInFolder(name);
    if (!name) {
        noteFailure(ambiguity);
        return -1;
    }
    struct stat existing;
    bool exists;
    if (!findTarget(name, existing, exists))
        return -1;
    if (!exists)
        return beginReplacement(nullptr);
    if (!S_ISREG(existing.st_mode)) {
        noteFailure(S_ISDIR(existing.st_mode) ? strerror(EISDIR) : "it is not a regular file");
        return -1;
    }
    // A file with no write bit at all counts as read-only even for root,
    // as a read-only file does on DOS.
    if ((existing.st_mode & 0222) == 0) {
        noteError(EACCES);
        return -1;
    }
    if (fileCalls.faccessat(AT_FDCWD, save.target, W_OK, AT_EACCESS) != 0) {
        noteError(errno);
        return -1;
    }
    // A file with more than one name is only the same file for all of them
    // when it is overwritten.
    if (existing.st_nlink == 1) {
        const int fd = beginReplacement(&existing);
        if (fd >= 0 || failure[0])
            return fd;
    }
    return beginInPlace(existing);
}

// Writes all of it, resuming after signals; `position` follows every byte
// that reached the file.
bool writeAll(int fd, const uint8_t* data, size_t size, off_t& position) {
    while (size > 0) {
        const ssize_t n = fileCalls.write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing would take nothing again.
            noteFailure(n < 0 ? strerror(errno) : "the file system took no bytes");
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        position += n;
    }
    return true;
}

bool writeBytes(int fd, const uint8_t* data, uint16_t size) {
    if (fd != save.fd || fd < 0)
        return false;
    if (save.way == Save::InPlace) {
        // Keep the old bytes this write will cover, so that a failure can
        // put them back.
        const off_t end = save.position + size;
        const off_t covered = end < save.oldSize ? end : save.oldSize;
        if (covered > static_cast<off_t>(sizeof save.oldBytes)) {
            noteError(EFBIG);
            return false;
        }
        for (off_t at = save.position; at < covered;) {
            const ssize_t n = fileCalls.pread(fd, save.oldBytes + at, static_cast<size_t>(covered - at), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                noteError(errno);
                return false;
            }
            if (n == 0) {
                save.oldSize = at;   // shorter than it was: the old file ends here
                break;
            }
            at += n;
        }
    }
    off_t position = save.position;
    const bool written = writeAll(fd, data, size, position);
    save.position = position;
    return written;
}

void finish() {
    save.way = Save::None;
    save.fd = -1;
}

// The old bytes back where the new ones went, and the old length.
void putOldBytesBack() {
    const off_t covered = save.position < save.oldSize ? save.position : save.oldSize;
    for (off_t at = 0; at < covered;) {
        const ssize_t n = fileCalls.pwrite(save.fd, save.oldBytes + at, static_cast<size_t>(covered - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    if (save.position > save.oldSize)
        fileCalls.ftruncate(save.fd, save.oldSize);
    syncToDisk(save.fd);
}

void abandonReplace(int fd) {
    if (fd != save.fd || fd < 0)
        return;
    if (save.way == Save::InPlace)
        putOldBytesBack();
    fileCalls.close(fd);
    if (save.way == Save::Replacing)
        fileCalls.unlink(save.temporary);
    finish();
}

// The rename itself must reach the disk before the save counts, where the
// file system can say. A folder that cannot be opened cannot be asked.
bool syncFolderOf(const char* name) {
    char folder[PATH_MAX];
    const char* slash = strrchr(name, '/');
    if (!slash)
        strcpy(folder, ".");
    else if (slash == name)
        strcpy(folder, "/");
    else if (!copyPath(folder, name, static_cast<size_t>(slash - name)))
        return false;
    const int fd = openNoWait(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return true;
    const int error = syncToDisk(fd);
    fileCalls.close(fd);
    if (error)
        noteError(error);
    return error == 0;
}

// The new bytes are made durable first; only then is the file cut to the
// length written, whatever its length now: until the cut, the file begins
// with the whole new content, which a reader takes without what follows it.
bool commitInPlace(int fd) {
    int error = syncToDisk(fd);
    struct stat now;
    if (error == 0 && fileCalls.fstat(fd, &now) != 0)
        error = errno;
    if (error == 0 && now.st_size != save.position) {
        int truncated;
        do
            truncated = fileCalls.ftruncate(fd, save.position);
        while (truncated != 0 && errno == EINTR);
        if (truncated != 0) {
            error = errno;
        } else {
            // No way back from here: the old tail is gone.
            error = syncToDisk(fd);
            fileCalls.close(fd);
            finish();
            if (error)
                noteError(error);
            return error == 0;
        }
    }
    if (error) {
        noteError(error);
        abandonReplace(fd);
        return false;
    }
    fileCalls.close(fd);
    finish();
    return true;
}

bool commitReplace(int fd) {
    if (fd != save.fd || fd < 0)
        return false;
    if (save.way == Save::InPlace)
        return commitInPlace(fd);
    if (const int error = syncToDisk(fd)) {
        noteError(error);
        abandonReplace(fd);
        return false;
    }
    finish();
    if (fileCalls.close(fd) != 0 || fileCalls.rename(save.temporary, save.target) != 0) {
        noteError(errno);
        fileCalls.unlink(save.temporary);
        return false;
    }
    return syncFolderOf(save.target);
}

}  // namespace

namespace Posix {

const FileServices& fileServices() {
    static const FileServices services = {
        openRead, readBytes, closeFile, beginReplace, writeBytes, commitReplace, abandonReplace,
    };
    return services;
}

void setReadStop(bool (*stopRaised)()) { readStop = stopRaised; }

const char* saveFailure() { return failure[0] ? failure : nullptr; }

}  // namespace Posix
