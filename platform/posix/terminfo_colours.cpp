// The number of colours is read from the compiled terminfo entry itself
// (the format of term(5)), so that the program needs no curses library to
// build or to run. It looks where ncurses looks, in ncurses' order.
#include "platform/posix/terminfo_colours.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Terminfo {
namespace {

// A compiled entry is at most 32 KiB (4 KiB in the older format).
constexpr size_t maxEntry = 32768;
// "colors" is the fourteenth of the standard numeric capabilities.
constexpr size_t coloursCapability = 13;
constexpr unsigned shortNumbers = 0432, longNumbers = 01036;   // the two magic numbers

size_t readEntry(const char* path, unsigned char* buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t length = 0;
    while (length < maxEntry) {
        const ssize_t got = ::read(fd, buffer + length, maxEntry - length);
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    ::close(fd);
    return length;
}

// The colours of one entry's bytes: -1 where they are not an entry.
int coloursOf(const unsigned char* entry, size_t length) {
    const auto word = [entry](size_t at) { return static_cast<unsigned>(entry[at] | entry[at + 1] << 8); };
    if (length < 12)
        return -1;
    const unsigned magic = word(0), names = word(2), booleans = word(4), numbers = word(6);
    if ((magic != shortNumbers && magic != longNumbers) || names > maxEntry || booleans > maxEntry ||
        numbers > maxEntry)
        return -1;
    const size_t width = magic == shortNumbers ? 2 : 4;
    size_t at = 12 + names + booleans;
    at += at % 2;   // the numbers start on an even byte
    if (at + numbers * width > length)
        return -1;
    if (numbers <= coloursCapability)
        return 0;
    at += coloursCapability * width;
    int32_t count;
    if (width == 2)
        count = static_cast<int16_t>(word(at));
    else
        count = static_cast<int32_t>(word(at) | static_cast<uint32_t>(word(at + 2)) << 16);
    return count < 0 ? 0 : count;   // -1 absent, -2 cancelled
}

// The entry for name in one directory, under its first letter or, as
// macOS keeps them, under that letter's code in hex.
int coloursIn(const char* directory, const char* name, unsigned char* buffer) {
    if (*directory == '\0')
        directory = "/etc/terminfo";
    char path[4096];
    const int layouts[] = {0, 1};
    for (const int hex : layouts) {
        const int written = hex ? std::snprintf(path, sizeof path, "%s/%02x/%s", directory,
                                                static_cast<unsigned char>(name[0]), name)
                                : std::snprintf(path, sizeof path, "%s/%c/%s", directory, name[0], name);
        if (written < 0 || static_cast<size_t>(written) >= sizeof path)
            continue;
        if (const size_t length = readEntry(path, buffer))
            return coloursOf(buffer, length);
    }
    return -1;
}

}  // namespace

int colours(int /* the entry is found by $TERM alone */) {
    const char* name = std::getenv("TERM");
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return -1;
    static unsigned char buffer[maxEntry];

    if (const char* only = std::getenv("TERMINFO"); only && *only)
        return coloursIn(only, name, buffer);
    if (const char* home = std::getenv("HOME"); home && *home) {
        char own[4096];
        if (std::snprintf(own, sizeof own, "%s/.terminfo", home) < static_cast<int>(sizeof own)) {
            const int found = coloursIn(own, name, buffer);
            if (found >= 0)
                return found;
        }
    }
    if (const char* list = std::getenv("TERMINFO_DIRS")) {
        char directory[4096];
        for (const char* start = list;; ) {
            const char* end = std::strchr(start, ':');
            const size_t size = end ? static_cast<size_t>(end - start) : std::strlen(start);
            if (size < sizeof directory) {
                std::memcpy(directory, start, size);
                directory[size] = '\0';
                const int found = coloursIn(directory, name, buffer);
                if (found >= 0)
                    return found;
            }
            if (!end)
                break;
            start = end + 1;
        }
    }
    const char* const systemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};
    for (const char* system : systemDirectories) {
        const int found = coloursIn(system, name, buffer);
        if (found >= 0)
            return found;
    }
    return -1;
}

}  // namespace Terminfo
