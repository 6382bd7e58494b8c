#include "platform/posix/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One replacement at a time: the program saves once per run.
struct Replacement {
    int fd = -1;
    char target[PATH_MAX];
    char temporary[PATH_MAX];
} replacement;

int openRead(const char* name) {
    int fd;
    do
        fd = open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

uint16_t readBytes(int fd, uint8_t* buffer, uint16_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0)
            return static_cast<uint16_t>(n);
        if (errno != EINTR)
            return 0;   // a read failure ends the readable content
    }
}

void closeFile(int fd) { close(fd); }

bool syncDirectoryOf(const char* name) {
    char directory[PATH_MAX];
    const char* slash = strrchr(name, '/');
    if (!slash)
        strcpy(directory, ".");
    else
        snprintf(directory, sizeof directory, "%.*s", static_cast<int>(slash - name), name);
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return synced;
}

int beginReplace(const char* name) {
    if (replacement.fd >= 0)
        return -1;
    struct stat existing;
    mode_t mode = 0666;   // a new file gets the umask, like any created file
    bool exists = false;
    if (stat(name, &existing) == 0) {
        // What cannot be written in place cannot be replaced either: a
        // directory, a device, a file without write permission for us.
        // A file with no write bit at all counts as read-only even for
        // root, as a read-only file does on DOS.
        if (!S_ISREG(existing.st_mode) || access(name, W_OK) != 0 || (existing.st_mode & 0222) == 0)
            return -1;
        mode = existing.st_mode & 07777;
        exists = true;
    } else if (errno != ENOENT) {
        return -1;
    }
    if (snprintf(replacement.target, sizeof replacement.target, "%s", name) >= int(sizeof replacement.target) ||
        snprintf(replacement.temporary, sizeof replacement.temporary, "%s.XXXXXX", name) >=
            int(sizeof replacement.temporary))
        return -1;
    const int fd = mkstemp(replacement.temporary);
    if (fd < 0)
        return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(replacement.temporary);
        return -1;
    }
    replacement.fd = fd;
    return fd;
}

bool writeBytes(int fd, const uint8_t* data, uint16_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size = static_cast<uint16_t>(size - n);
    }
    return true;
}

void abandonReplace(int fd) {
    if (fd != replacement.fd)
        return;
    close(fd);
    unlink(replacement.temporary);
    replacement.fd = -1;
}

bool commitReplace(int fd) {
    if (fd != replacement.fd)
        return false;
    if (fsync(fd) != 0) {
        abandonReplace(fd);
        return false;
    }
    replacement.fd = -1;
    if (close(fd) != 0) {
        unlink(replacement.temporary);
        return false;
    }
    if (rename(replacement.temporary, replacement.target) != 0) {
        unlink(replacement.temporary);
        return false;
    }
    // The rename itself must reach the disk before the save counts.
    syncDirectoryOf(replacement.target);
    return true;
}

}  // namespace

namespace Posix {

const FileServices& fileServices() {
    static const FileServices services = {
        openRead, readBytes, closeFile, beginReplace, writeBytes, commitReplace, abandonReplace,
    };
    return services;
}

}  // namespace Posix
