#include "platform/terminal/glyphs.h"

#include "platform/terminal/cp437.h"

namespace Glyphs {

namespace {

// Without Unicode the box must still read as a box: corners and joints +,
// single lines - and |, double horizontal lines =, blocks and shades #.
// Letters lose their accents.
const char asciiTable[257] =
    " oo****.#o#mfdd*"  // 00-0F
    "><|!PS-|^v><L-^v"  // 10-1F
    " !\"#$%&'()*+,-./"  // 20-2F
    "0123456789:;<=>?"  // 30-3F
    "@ABCDEFGHIJKLMNO"  // 40-4F
    "PQRSTUVWXYZ[\\]^_"  // 50-5F
    "`abcdefghijklmno"  // 60-6F
    "pqrstuvwxyz{|}~^"  // 70-7F
    "CueaaaaceeeiiiAA"  // 80-8F
    "EaAooouuyOUcLYPf"  // 90-9F
    "aiounNao?--24!<>"  // A0-AF
    "###|++++++|+++++"  // B0-BF
    "++++-++++++++=++"  // C0-CF
    "+++++++++++#####"  // D0-DF
    "aBGpSsutFTOd8fen"  // E0-EF
    "=+><()/~o..vn2# "; // F0-FF

}  // namespace

char asciiStandIn(uint8_t character) { return asciiTable[character]; }

namespace {

// A code point as UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Every byte spelled out once in each set: drawing appends each glyph whole.
struct Spelled {
    Spelling sets[2][256];
    Spelled() {
        for (int character = 0; character < 256; ++character) {
            std::string utf8;
            appendUtf8(utf8, Cp437::toUnicode[character]);
            Spelling& unicode = sets[0][character];
            unicode.length = static_cast<uint8_t>(utf8.size());
            utf8.copy(unicode.bytes, utf8.size());
            Spelling& ascii = sets[1][character];
            ascii.bytes[0] = asciiTable[character];
            ascii.length = 1;
        }
    }
};

const Spelled spelled;

}  // namespace

const Spelling* spellings(Set set) { return spelled.sets[set == Set::Ascii ? 1 : 0]; }

void append(std::string& out, uint8_t character, Set set) { spellings(set)[character].appendTo(out); }

}  // namespace Glyphs
