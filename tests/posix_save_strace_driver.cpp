// SPDX-License-Identifier: MIT
// One save and nothing else of note, for a test that runs it under strace:
// the whole program on the in-memory console over the real files of the
// terminal build, with the keys C and S. Before the save's first system
// call it writes "save" to descriptor -1, which fails and shows in the
// trace, and "done" when the run has ended, so that the calls of the save
// can be told from those of the start-up, the load and the exit.
//
// posix_save_strace_driver DIRECTORY [nobody]: in DIRECTORY; with "nobody",
// as that user (set by root), for a folder the save cannot write in.
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <unistd.h>

#include "platform/memory/console.h"
#include "platform/posix/files.h"

namespace {

FileServices marked;

int beginMarked(const char* name) {
    if (write(-1, "save", 4) < 0) {
        // It always fails: the trace shows where the save begins.
    }
    return Posix::fileServices().beginReplace(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0)
        return 120;
    if (argc > 2 && std::strcmp(argv[2], "nobody") == 0) {
        const gid_t group = 65534;
        if (setgroups(1, &group) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return 121;
    }
    marked = Posix::fileServices();
    marked.beginReplace = beginMarked;
    Memory::reset();
    Memory::pushKey('c');
    Memory::pushKey('S');
    const int code = Memory::runProgram(marked);
    if (write(-1, "done", 4) < 0) {
        // And where it ends.
    }
    if (const char* why = Posix::saveFailure())
        std::fprintf(stderr, "posix_save_strace_driver: %s\n", why);
    return code;
}
