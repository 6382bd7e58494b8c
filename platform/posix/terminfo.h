// SPDX-License-Identifier: MIT
// What the terminal's terminfo entry and its environment say of it.
#pragma once

#include <strings.h>

#include "platform/terminal/screen_encoder.h"

namespace Terminfo {

struct Capabilities {
    // The number of colours in the entry for $TERM, 0 where it has none
    // (vt100, dumb).
    int colours;
    // The entry has rep: the terminal repeats the last glyph on request.
    bool repeat;
    // The entry has bce: erases fill in the current background, not the
    // terminal's default one (GNU screen's entries have not).
    bool backColourErase;
};

// From the terminfo entry for $TERM, or, where there is none (no such
// entry, no database at all, no TERM), from the name alone.
Capabilities capabilities(int terminalFd);

// What terminfo says of the families of terminals most often met, for a
// system without the database (a container, a rescue system, the static
// build on a bare root): dumb, the DEC terminals and the monochrome
// variants have no colours; GNU screen's and tmux's entries have no bce;
// xterm's, the Linux console's and rxvt's have it. Every other name counts
// as a terminal with colours and without bce, where blanks written as
// spaces show right whatever the terminal does. Colours are the sixteen
// every colour terminal has, and there is no rep, which only an entry can
// vouch for.
Capabilities byName(const char* term);

// How to name colours to the terminal, from its terminfo colours and the
// environment: 24-bit where COLORTERM announces it, unless GNU screen (it
// sets STY) stands in between, for screen drops 24-bit colours whole; else
// the 256-colour palette where terminfo has it; else the sixteen SGR colours.
// tmux needs no rule of its own: configured for it, it passes 24-bit
// colours on, and otherwise maps them to its terminal's palette.
inline ScreenEncoding::ColourMode colourMode(int terminfoColours, const char* colorTerm, const char* sty) {
    const bool announced =
        colorTerm && (strcasecmp(colorTerm, "truecolor") == 0 || strcasecmp(colorTerm, "24bit") == 0);
    const bool insideScreen = sty && *sty;
    if (announced && !insideScreen)
        return ScreenEncoding::ColourMode::TrueColour;
    return terminfoColours >= 256 ? ScreenEncoding::ColourMode::Indexed256 : ScreenEncoding::ColourMode::Sixteen;
}

}  // namespace Terminfo
