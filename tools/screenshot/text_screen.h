// SPDX-License-Identifier: MIT
// A PC text screen turned into pixels: the cells of the video memory drawn
// with a character font and the sixteen CGA colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TextScreen {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int glyphWidth = 8;
constexpr std::size_t cellBytes = columns * rows * 2;   // character, attribute

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The CGA text colours, by attribute nibble.
extern const Rgb palette[16];

// One palette index per pixel, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// cells: the 4000 bytes of the 80x25 video memory, character then attribute.
// font: 256 glyphs of glyphHeight bytes each, top row first, bit 7 the
// leftmost pixel. Bit 7 of an attribute (blink) is drawn as if not blinking:
// the background is bits 4-6, the foreground bits 0-3.
Image render(const uint8_t* cells, const uint8_t* font, int glyphHeight);

}  // namespace TextScreen
