// ncurses' terminfo library answers for the terminal. Only its X/Open
// functions are used, declared here rather than through <term.h>: the
// library itself is on every system with a terminal, its development files
// are not, and <term.h> defines hundreds of macros with everyday names.
#include "platform/posix/terminfo.h"

#include <cstdlib>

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

Capabilities capabilities(int terminalFd) {
    Capabilities found{-1, false, true};
#if PELCFG_TERMINFO
    // No TERM, or an empty one, names no entry to ask.
    const char* name = std::getenv("TERM");
    if (!name || !*name)
        return found;
    int error = 0;
    // With an error pointer setupterm reports instead of printing and exiting.
    if (setupterm(name, terminalFd, &error) != 0)
        return found;
    const int count = tigetnum("colors");
    found.colours = count < 0 ? 0 : count;
    // tigetstr answers (char*)-1 for a name that is not a string capability.
    char* const repeat = tigetstr("rep");
    found.repeat = repeat != nullptr && repeat != reinterpret_cast<char*>(-1);
    // tigetflag answers 1 only for a flag the entry has (0 absent, -1 no such flag).
    found.backColourErase = tigetflag("bce") == 1;
    del_curterm(set_curterm(nullptr));
#else
    (void)terminalFd;
#endif
    return found;
}

}  // namespace Terminfo
