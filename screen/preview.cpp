// SPDX-License-Identifier: MIT
#include "screen/preview.h"

#include <cstddef>

#include "colours/colour_scheme.h"
#include "screen/text_console.h"

namespace Preview {

namespace {

// Columns and rows are 1-based, as TextConsole::moveCursor takes them. With 45 inner characters
// and two borders the box spans 28 + 47 - 1 = 74, so a change here moves the whole box but must
// keep its last column within 80 and its last row, top + 14, within 25.
constexpr uint8_t left = 28;
constexpr uint8_t top = 4;

// Every inner row is exactly 45 characters so that the right border lands
// at column 74.
constexpr size_t innerWidth = 45;

// N is deduced from the literal and counts its terminating NUL, hence N - 1. Passing a row through
// here makes a text of the wrong length fail to compile instead of shifting the right border on
// screen.
template <size_t N>
constexpr const char* inner(const char (&text)[N]) {
    static_assert(N - 1 == innerWidth, "an inner row of the preview must be 45 characters");
    return text;
}

const char topBorder[] =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
const char bottomBorder[] =
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
static_assert(sizeof topBorder - 1 == innerWidth + 2 && sizeof bottomBorder - 1 == innerWidth + 2,
              "the borders are 47 characters wide");

const char* const statusText = inner("LOCATION NAME                       SCORE: 0 ");
// The name row is stored in two pieces because its two parts take different foregrounds: 13
// characters in the highlight colour, then 32 in the main one, together 45.
const char gameName[] = "BRASS PELICAN";
const char nameTail[] = " - a colour preview             ";
static_assert(sizeof gameName - 1 + sizeof nameTail - 1 == innerWidth, "the name row is 45 characters");

constexpr char verticalBorder = '\xBA';

// Draws the left border in whatever colours are current, so the caller must have white on black
// set. The cursor is left on the first inner column, ready for 45 characters.
void writeBorderedRow(uint8_t row) {
    TextConsole::moveCursor(left, row);
    TextConsole::writeText(verticalBorder);
}

// The inner text leaves scheme colours behind, so white on black is restored before the right
// border is written. The next row's left border relies on that too. Colour 15 also clears the
// blink bit that a scheme foreground of 16 or more sets.
void closeRow() {
    TextConsole::setTextColour(15);
    TextConsole::setTextBackground(0);
    TextConsole::writeText(verticalBorder);
}

const char* const previewLines[11] = {
    inner("I am standing in Bear's den, covered in rose "),
    inner("petals. Hang on.. no, I'm not.  I'm in some  "),
    inner("strange colour configuration program for that"),
    inner("amazing adventure game BRASS PELICAN.        "),
    inner("An exits leads north.                        "),
    inner("> GO NORTH                                   "),
    inner("                                             "),
    inner("I am standing in the north section of the    "),
    inner("Colour Configuration program. Gee, its fun.  "),
    inner("An exit leads south.                         "),
    inner("                                             "),
};

}  // namespace

void drawPreview() {
    const Colours::ColourScheme& scheme = Colours::colourScheme;

    TextConsole::moveCursor(left, top);
    TextConsole::writeText(topBorder);

    writeBorderedRow(top + 1);
    TextConsole::setTextBackground(scheme.statusBackground);
    TextConsole::setTextColour(scheme.statusForeground);
    TextConsole::writeText(statusText);
    TextConsole::setTextBackground(0);
    TextConsole::setTextColour(15);
    TextConsole::writeText(verticalBorder);

    for (uint8_t n = 1; n <= 11; ++n) {
        // The text rows follow the border and the status row: n = 1 lands on row 6 and n = 11 on
        // row 16, while the array index is one less than n.
        writeBorderedRow(static_cast<uint8_t>(top + 1 + n));
        // Set again for each row, since closeRow has just put white on black back.
        TextConsole::setTextBackground(scheme.mainBackground);
        TextConsole::setTextColour(scheme.mainForeground);
        TextConsole::writeText(previewLines[n - 1]);
        closeRow();
    }

    writeBorderedRow(top + 13);
    TextConsole::setTextBackground(scheme.mainBackground);
    // Only the foreground changes between the two pieces; the main background set above carries
    // across the whole row.
    TextConsole::setTextColour(scheme.highlight);
    TextConsole::writeText(gameName);
    TextConsole::setTextColour(scheme.mainForeground);
    TextConsole::writeText(nameTail);
    closeRow();

    TextConsole::moveCursor(left, top + 14);
    TextConsole::writeText(bottomBorder);
}

}  // namespace Preview
