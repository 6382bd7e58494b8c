// SPDX-License-Identifier: MIT
// How the console device draws on this terminal: its colours from terminfo
// and the environment, its glyphs and repeats from the locale.
#include <clocale>
#include <cstdlib>
#include <langinfo.h>

#include "platform/posix/console_state.h"
#include "platform/posix/locale_codeset.h"

namespace Posix::Console {

namespace {

bool utf8Locale() {
    const char* loaded = std::setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : nullptr;
    return LocaleCodeset::isUtf8(loaded, std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace

ScreenEncoding::Style styleFor(const Terminfo::Capabilities& found) {
    ScreenEncoding::Style style;
    style.colours = Terminfo::colourMode(found.colours, std::getenv("COLORTERM"), std::getenv("STY"));
    // Box drawing needs a UTF-8 locale; elsewhere ASCII stand-ins.
    const bool utf8 = utf8Locale();
    style.glyphs = utf8 ? Glyphs::Set::Utf8 : Glyphs::Set::Ascii;
    // REP only where the terminal surely repeats what it is given. A repeat
    // of a character outside ASCII is undefined in practice (tmux repeats
    // only ASCII, mosh nothing, and both call themselves xterm-256color,
    // also where TMUX does not reach, as over ssh), so in a UTF-8 locale,
    // where mosh always runs, there is none, as ncurses has it; elsewhere
    // every glyph is ASCII. GNU screen repeats nothing, whatever its TERM.
    style.repeat = found.repeat && !utf8 && !std::getenv("STY");
    // Without bce every blank is drawn, as a space in its colours.
    style.backColourErase = found.backColourErase;
    return style;
}

}  // namespace Posix::Console
