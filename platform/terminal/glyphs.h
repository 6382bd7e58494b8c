// How a code page 437 byte is spelled on the terminal: its Unicode glyph in
// UTF-8, or an ASCII stand-in where the locale cannot show Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace Glyphs {

enum class Set { Utf8, Ascii };

// Appends the bytes that show this code page 437 character.
void append(std::string& out, uint8_t character, Set set);

// What append() sends for each of the 256 bytes, for a caller that draws
// many glyphs and wants them without a call each.
struct Spelling {
    char bytes[4];
    uint8_t length;
    void appendTo(std::string& out) const {
        if (length == 1)
            out += bytes[0];   // most of any text: cheaper than a general append
        else
            out.append(bytes, length);
    }
};
const Spelling* spellings(Set set);

// The ASCII character shown for a code page 437 byte in the ASCII set.
char asciiStandIn(uint8_t character);

}  // namespace Glyphs
