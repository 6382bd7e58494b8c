// SPDX-License-Identifier: MIT
// ncurses' terminfo library answers for the terminal. Only its X/Open
// functions are used, declared here rather than through <term.h>: the
// library itself is on every system with a terminal, its development files
// are not, and <term.h> defines hundreds of macros with everyday names.
#include "platform/posix/terminfo.h"

#include <cstdlib>
#include <cstring>

#if PELCFG_TERMINFO
extern "C" {
struct term;
int setupterm(const char* name, int fd, int* error);
int tigetnum(const char* capability);
int tigetflag(const char* capability);
char* tigetstr(const char* capability);
term* set_curterm(term* terminal);
int del_curterm(term* terminal);
}
#endif

namespace Terminfo {

namespace {

enum class Match {
    Whole,      // the name itself
    Family,     // the name, or it and a variant after "-" or "." (xterm-256color, screen.xterm-256color)
    Numbered,   // the name and a number (vt52, vt100, vt220)
    Ending,     // any name that ends so
};

struct Family {
    const char* name;
    Match match;
    Capabilities said;
};

constexpr Capabilities noColours{0, false, false}, withoutBce{16, false, false}, withBce{16, false, true};

// The first that matches counts: xterm's exceptions come before xterm.
constexpr Family families[] = {
    {"dumb", Match::Whole, noColours},
    {"vt", Match::Numbered, noColours},
    {"-m", Match::Ending, noColours},
    {"-mono", Match::Ending, noColours},
    {"xterm-r5", Match::Whole, noColours},
    {"xterm-r6", Match::Whole, noColours},
    {"rxvt-basic", Match::Whole, noColours},
    {"xterm-color", Match::Whole, withoutBce},
    {"screen", Match::Family, withoutBce},
    {"tmux", Match::Family, withoutBce},
    {"xterm", Match::Family, withBce},
    {"linux", Match::Family, withBce},
    {"rxvt", Match::Family, withBce},
};

bool matches(const Family& family, const char* term) {
    const size_t length = std::strlen(family.name), termLength = std::strlen(term);
    if (family.match == Match::Ending)
        return termLength >= length && std::strcmp(term + termLength - length, family.name) == 0;
    if (std::strncmp(term, family.name, length) != 0)
        return false;
    const char next = term[length];
    switch (family.match) {
    case Match::Whole:
        return next == 0;
    case Match::Family:
        return next == 0 || next == '-' || next == '.';
    case Match::Numbered:
        return next >= '0' && next <= '9';
    case Match::Ending:
        break;
    }
    return false;
}

}  // namespace

Capabilities byName(const char* term) {
    for (const Family& family : families)
        if (term && matches(family, term))
            return family.said;
    return withoutBce;
}

Capabilities capabilities(int terminalFd) {
    const char* name = std::getenv("TERM");
#if PELCFG_TERMINFO
    // No TERM, or an empty one, names no entry to ask.
    int error = 0;
    // With an error pointer setupterm reports instead of printing and exiting.
    if (!name || !*name || setupterm(name, terminalFd, &error) != 0)
        return byName(name);
    Capabilities found;
    const int count = tigetnum("colors");
    found.colours = count < 0 ? 0 : count;
    // tigetstr answers (char*)-1 for a name that is not a string capability.
    char* const repeat = tigetstr("rep");
    found.repeat = repeat != nullptr && repeat != reinterpret_cast<char*>(-1);
    // tigetflag answers 1 only for a flag the entry has (0 absent, -1 no such flag).
    found.backColourErase = tigetflag("bce") == 1;
    del_curterm(set_curterm(nullptr));
    return found;
#else
    (void)terminalFd;
    return byName(name);
#endif
}

}  // namespace Terminfo
