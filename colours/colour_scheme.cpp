#include "colours/colour_scheme.h"

namespace ColourScheme {

Scheme scheme;
bool changed;

void loadDefaults() {
    for (const Field& field : fields)
        scheme.*field.member = field.defaultValue;
}

void increment(uint8_t& field) { field = static_cast<uint8_t>(field + 1); }

void wrap() {
    for (const Field& field : fields)
        if (scheme.*field.member == 16)
            scheme.*field.member = 0;
}

}  // namespace ColourScheme
