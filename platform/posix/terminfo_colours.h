// What the terminal's terminfo entry says of it.
#pragma once

namespace Terminfo {

struct Capabilities {
    // The number of colours in the entry for $TERM, 0 where it has none
    // (vt100, dumb), -1 where there is no entry to ask.
    int colours;
    // The entry has rep: the terminal repeats the last glyph on request.
    bool repeat;
};

Capabilities capabilities(int terminalFd);

inline int colours(int terminalFd) { return capabilities(terminalFd).colours; }

}  // namespace Terminfo
