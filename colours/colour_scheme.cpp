#include "colours/colour_scheme.h"

ColourScheme colourScheme;
bool coloursChanged;

void loadDefaultColours() { colourScheme = ColourScheme{0, 7, 1, 7, 15}; }

void incrementColour(uint8_t& field) { field = static_cast<uint8_t>(field + 1); }

void wrapColours() {
    uint8_t* const fields[] = {&colourScheme.statusBackground, &colourScheme.statusForeground,
                               &colourScheme.mainBackground, &colourScheme.mainForeground,
                               &colourScheme.highlight};
    for (uint8_t* field : fields)
        if (*field == 16)
            *field = 0;
}
