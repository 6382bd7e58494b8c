// SPDX-License-Identifier: MIT
#include "tools/screenshot/text_screen.h"

namespace TextScreen {

// Image pixels are indices into this table, so its order must stay that of the attribute nibble;
// backgrounds reach only entries 0 to 7.
const Rgb palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

Image render(const uint8_t* cells, const uint8_t* font, int glyphHeight) {
    Image image;
    image.width = columns * glyphWidth;
    image.height = rows * glyphHeight;
    image.pixels.resize(std::size_t(image.width) * image.height);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const uint8_t* cell = cells + (row * columns + column) * 2;
            // The character byte is not range-checked, so the font must hold 256 * glyphHeight
            // bytes; with 16-line glyphs, 0x41 starts at 65 * 16 = 1040.
            const uint8_t* glyph = font + std::size_t(cell[0]) * glyphHeight;
            const uint8_t foreground = cell[1] & 0x0F;
            // Attribute 0x9F gives foreground 15 and background 1, because the mask drops bit 7.
            const uint8_t background = (cell[1] >> 4) & 0x07;
            for (int line = 0; line < glyphHeight; ++line) {
                uint8_t* out = &image.pixels[std::size_t(row * glyphHeight + line) * image.width +
                                             column * glyphWidth];
                for (int bit = 0; bit < glyphWidth; ++bit)
                    out[bit] = (glyph[line] & (0x80 >> bit)) ? foreground : background;
            }
        }
    return image;
}

}  // namespace TextScreen
