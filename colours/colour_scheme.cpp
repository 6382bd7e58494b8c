// SPDX-License-Identifier: MIT
#include "colours/colour_scheme.h"

namespace Colours {

ColourScheme colourScheme;
bool coloursChanged;

void loadDefaultColours() {
    for (const SchemeField& field : schemeFields)
        colourScheme.*field.member = field.defaultValue;
}

void incrementColour(uint8_t& field) { field = static_cast<uint8_t>(field + 1); }

void wrapColours() {
    for (const SchemeField& field : schemeFields)
        if (colourScheme.*field.member == 16)
            colourScheme.*field.member = 0;
}

}  // namespace Colours
