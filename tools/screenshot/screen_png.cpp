// screen_png CELLS FONT OUT.png
//
// CELLS: the 80x25 text screen as the video memory holds it, 4000 bytes of
// character and attribute. FONT: the BIOS character font, 256 glyphs of
// equal height (4096 bytes for the 8x16 font). Writes a 640 x (25 * height)
// PNG in the CGA colours.
#include "tools/screenshot/png_file.h"
#include "tools/screenshot/text_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool readWhole(const char* path, std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        std::fprintf(stderr, "cannot read %s\n", path);
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CELLS FONT OUT.png\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> cells, font;
    if (!readWhole(argv[1], cells) || !readWhole(argv[2], font))
        return 1;
    if (cells.size() != TextScreen::cellBytes) {
        std::fprintf(stderr, "%s: %zu bytes, an 80x25 text screen has %zu\n", argv[1], cells.size(),
                     TextScreen::cellBytes);
        return 1;
    }
    if (font.empty() || font.size() % 256 != 0 || font.size() / 256 > 32) {
        std::fprintf(stderr, "%s: %zu bytes is not a font of 256 glyphs, 1 to 32 lines high\n", argv[2],
                     font.size());
        return 1;
    }
    const TextScreen::Image image =
        TextScreen::render(cells.data(), font.data(), static_cast<int>(font.size() / 256));
    return PngFile::write(argv[3], image) ? 0 : 1;
}
