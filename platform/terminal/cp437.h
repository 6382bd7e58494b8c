// Code page 437, the PC's character set, as Unicode.
#pragma once

#include <cstdint>

namespace Cp437 {

// The glyph of every byte; bytes 1-31 as their pictures (smileys, arrows...).
extern const uint16_t toUnicode[256];

// The byte whose glyph is this code point, or -1 where there is none.
int fromUnicode(uint32_t codePoint);

}  // namespace Cp437
