// SPDX-License-Identifier: MIT
// The five colours of the game's screen, and how the keys step them.
#pragma once

#include <cstdint>

namespace Colours {

// Colour numbers: 0-15 are the PC text palette; 16-255 can only come from
// the colour file and are kept as they are.
struct ColourScheme {
    uint8_t mainBackground;
    uint8_t mainForeground;
    uint8_t statusBackground;
    uint8_t statusForeground;
    uint8_t highlight;
};

// One colour of the scheme: where it is kept, the label the colour file
// gives it and its default.
struct SchemeField {
    uint8_t ColourScheme::*member;
    const char* label;
    uint8_t defaultValue;
};

// Every field once, in the order the colour file holds them.
constexpr uint8_t schemeFieldCount = 5;
inline constexpr SchemeField schemeFields[schemeFieldCount] = {
    {&ColourScheme::mainBackground, "Main background:", 0},
    {&ColourScheme::mainForeground, "Main foreground:", 7},
    {&ColourScheme::statusBackground, "Status bar background:", 1},
    {&ColourScheme::statusForeground, "Status bar foreground:", 7},
    {&ColourScheme::highlight, "Hilighted text:", 15},
};

inline bool operator==(const ColourScheme& a, const ColourScheme& b) {
    for (const SchemeField& field : schemeFields)
        if (a.*field.member != b.*field.member)
            return false;
    return true;
}
inline bool operator!=(const ColourScheme& a, const ColourScheme& b) { return !(a == b); }

// The one scheme of the run, and whether the user asked for a change since
// start-up or the last save.
extern ColourScheme colourScheme;
extern bool coloursChanged;

void loadDefaultColours();
// Adds one in 8-bit arithmetic: 255 becomes 0; no other bound here.
void incrementColour(uint8_t& field);
// Folds exactly 16 back to 0 in every field, so the keys cycle 0-15.
void wrapColours();

}  // namespace Colours
