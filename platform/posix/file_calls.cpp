// SPDX-License-Identifier: MIT
// The table of pelcfg's file calls: the system's own.
#include "platform/posix/file_calls.h"

#include <cstdio>
#include <unistd.h>

namespace {

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int lockWait(int fd, struct flock* lock) { return ::fcntl(fd, F_SETLKW, lock); }

}  // namespace

namespace Posix {

const FileCalls fileCalls = {
    openFile, ::close,  ::read,   ::pread,  ::write,     ::pwrite, ::stat,    ::lstat,
    ::fstat,  ::readlink, ::faccessat, ::fchmod, ::fchown, ::fsync, ::ftruncate, lockWait,
    ::rename, ::unlink, ::opendir, ::readdir, ::closedir, ::geteuid, ::getpid, ::clock_gettime,
};

}  // namespace Posix
