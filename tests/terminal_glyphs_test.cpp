// Code page 437 bytes as the terminal shows them: Unicode glyphs in UTF-8,
// or ASCII stand-ins where the locale has no Unicode.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/glyphs.h"

namespace {

std::string utf8(uint8_t character) {
    std::string out;
    Glyphs::append(out, character, Glyphs::Set::Utf8);
    return out;
}

TEST(GlyphsTest, BoxDrawingAndPicturesSpotChecks) {
    EXPECT_EQ(utf8(0xC9), "\u2554");   // ╔
    EXPECT_EQ(utf8(0xCD), "\u2550");   // ═
    EXPECT_EQ(utf8(0xBB), "\u2557");   // ╗
    EXPECT_EQ(utf8(0xBA), "\u2551");   // ║
    EXPECT_EQ(utf8(0xC8), "\u255A");   // ╚
    EXPECT_EQ(utf8(0xBC), "\u255D");   // ╝
    EXPECT_EQ(utf8(0xC4), "\u2500");   // ─
    EXPECT_EQ(utf8(0xB3), "\u2502");   // │
    EXPECT_EQ(utf8(0xDB), "\u2588");   // █
    EXPECT_EQ(utf8(0xB0), "\u2591");   // ░
    EXPECT_EQ(utf8(0x01), "\u263A");   // ☺
    EXPECT_EQ(utf8(0x0F), "\u263C");   // ☼
    EXPECT_EQ(utf8(0x1B), "\u2190");   // ←, not ESC
    EXPECT_EQ(utf8(0x7F), "\u2302");   // ⌂
    EXPECT_EQ(utf8(0x82), "\u00E9");   // é
    EXPECT_EQ(utf8(0xE1), "\u00DF");   // ß
    EXPECT_EQ(utf8(0xFF), "\u00A0");
    EXPECT_EQ(utf8('A'), "A");
    EXPECT_EQ(utf8(0), " ");
}

// Every byte but 0 must reach the screen as one printable character that
// reads back as that very byte; none may be a control the terminal obeys.
TEST(GlyphsTest, EveryByteIsOneCharacterThatReadsBackAsItself) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string glyph = utf8(static_cast<uint8_t>(byte));
        uint32_t codePoint = 0;
        const unsigned char lead = static_cast<unsigned char>(glyph[0]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ASSERT_EQ(glyph.size(), length) << byte;
        codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t i = 1; i < length; ++i)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(glyph[i]) & 0x3F);
        EXPECT_GE(codePoint, 0x20u) << byte;
        EXPECT_NE(codePoint, 0x7Fu) << byte;
        EXPECT_EQ(Cp437::fromUnicode(codePoint), byte) << byte;
    }
}

TEST(GlyphsTest, AsciiStandInsKeepTheBoxAndThePrintableCharacters) {
    std::string box;
    for (uint8_t c : {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xC4, 0xB3, 0xDA, 0xC5})
        Glyphs::append(box, c, Glyphs::Set::Ascii);
    EXPECT_EQ(box, "+=+|++-|++");
    EXPECT_EQ(Glyphs::asciiStandIn(0x82), 'e');
    EXPECT_EQ(Glyphs::asciiStandIn(0xDB), '#');
    EXPECT_EQ(Glyphs::asciiStandIn(0xFF), ' ');
    for (int byte = 0; byte < 256; ++byte) {
        const char c = Glyphs::asciiStandIn(static_cast<uint8_t>(byte));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << byte;
        if (byte >= 0x20 && byte < 0x7F) {
            EXPECT_EQ(c, byte);
        }
    }
}

}  // namespace
