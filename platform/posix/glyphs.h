// How a code page 437 byte is spelled on the terminal: its Unicode glyph in
// UTF-8, or an ASCII stand-in where the locale cannot show Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace Glyphs {

enum class Set { Utf8, Ascii };

// Appends the bytes that show this code page 437 character.
void append(std::string& out, uint8_t character, Set set);

// How many bytes append() sends for it.
int length(uint8_t character, Set set);

// The ASCII character shown for a code page 437 byte in the ASCII set.
char asciiStandIn(uint8_t character);

// Appends a code point as UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace Glyphs
