// SPDX-License-Identifier: MIT
// The system calls beneath the terminal build's file services, one entry
// each: pelcfg fills the table with the real calls (file_calls.cpp), and a
// test on the host with a folder of its own that fails on cue, so that
// every decision of a save can be tried without a failing disk. Each
// answers as the call does: -1 (nullptr for the folder calls) and errno on
// a failure. The variadic ones have the arguments the services pass.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace Posix {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*pread)(int fd, void* buffer, size_t size, off_t at);
    ssize_t (*write)(int fd, const void* data, size_t size);
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t at);
    int (*stat)(const char* path, struct stat* found);
    int (*lstat)(const char* path, struct stat* found);
    int (*fstat)(int fd, struct stat* found);
    ssize_t (*readlink)(const char* path, char* target, size_t size);
    int (*faccessat)(int folder, const char* path, int mode, int flags);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*lockWait)(int fd, struct flock* lock);   // fcntl(fd, F_SETLKW, lock)
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    // The case lookup lists the folder.
    DIR* (*opendir)(const char* path);
    struct dirent* (*readdir)(DIR* folder);
    int (*closedir)(DIR* folder);
    // Whose links are followed, and what the temporary names start from.
    uid_t (*geteuid)();
    pid_t (*getpid)();
    int (*clockGettime)(clockid_t clock, struct timespec* now);
};

extern const FileCalls fileCalls;

}  // namespace Posix
