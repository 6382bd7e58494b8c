// What the terminal's terminfo entry says about colour.
#pragma once

namespace Terminfo {

// The number of colours in the entry for $TERM, 0 where it has none
// (vt100, dumb), -1 where there is no entry to ask.
int colours(int terminalFd);

}  // namespace Terminfo
