// The five colours of the game's screen, and how the keys step them.
#pragma once

#include <cstdint>

// Colour numbers: 0-15 are the PC text palette; 16-255 can only come from
// the colour file and are kept as they are.
struct ColourScheme {
    uint8_t mainBackground;
    uint8_t mainForeground;
    uint8_t statusBackground;
    uint8_t statusForeground;
    uint8_t highlight;
};

// The one scheme of the run, and whether the user asked for a change since
// start-up or the last save.
extern ColourScheme colourScheme;
extern bool coloursChanged;

void loadDefaultColours();
// Adds one in 8-bit arithmetic: 255 becomes 0; no other bound here.
void incrementColour(uint8_t& field);
// Folds exactly 16 back to 0 in every field, so the keys cycle 0-15.
void wrapColours();
