// SPDX-License-Identifier: MIT
// PEL.CFG, the colour file that this program and the game share: eleven
// CR LF lines, a header, then a label and a decimal value for each colour.
#pragma once

#include <cstdint>

struct FileServices;

namespace ColourFile {

void initialise(const FileServices& files);

// Reads PEL.CFG over the scheme when it opens and all five values are valid;
// otherwise leaves or restores the defaults. Never reports anything.
void loadColourFile();

// Writes the scheme to PEL.CFG: true when it is saved, false on any
// failure, which the caller shows. The file already there is only ever
// replaced by a complete new one.
bool saveColourFile();

// One line as the reader sees it.
struct TextLine {
    uint8_t length;
    char text[255];
};

// Buffered reading of an open file, so that a huge line costs block reads,
// not one call per byte.
struct LineReader {
    int handle;
    uint16_t position;
    uint16_t filled;
    bool ended;
    uint8_t buffer[512];
};

void openLineReader(LineReader& reader, int handle);
// The next line: up to CR or Ctrl-Z or the end, at most 255 characters;
// LF alone is an ordinary character. Past the readable end, empty lines.
void readTextLine(LineReader& reader, TextLine& line);

// Spaces, at most one sign, then decimal digits or "$" and hex digits,
// nothing else. Decimal up to 2^31-1, hex up to 32 bits.
bool parseInteger(const TextLine& line, int32_t& value);

// The file's bytes for a scheme; returns the length (158 to 168).
constexpr uint16_t longestColourFile = 168;
uint16_t formatColourFile(uint8_t (&out)[longestColourFile]);

}  // namespace ColourFile
