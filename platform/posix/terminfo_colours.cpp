// Kept apart: <term.h> defines hundreds of macros with everyday names.
#include "platform/posix/terminfo_colours.h"

#include <term.h>

namespace Terminfo {

int colours(int terminalFd) {
    int error = 0;
    // With an error pointer setupterm reports instead of printing and exiting.
    if (setupterm(nullptr, terminalFd, &error) != 0)   // OK
        return -1;
    const int count = tigetnum(const_cast<char*>("colors"));
    del_curterm(cur_term);
    return count < 0 ? 0 : count;
}

}  // namespace Terminfo
