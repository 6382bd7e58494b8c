// SPDX-License-Identifier: MIT
// screen_png SCREEN FONT OUT.png
//
// SCREEN: the 80x25 text screen, either as the video memory holds it (4000
// bytes of character and attribute) or as a screen snapshot of the DOS test
// tools (tests/dos/snapshot_format.h), which must show an 80-column colour
// text mode. FONT: the BIOS character font, 256 glyphs of equal height (4096
// bytes for the 8x16 font). Writes a 640 x (25 * height) PNG in the CGA
// colours.
#include "tests/dos/snapshot_format.h"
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

// The cells of a screen file; nullptr (with a line on standard error)
// when it is neither raw cells nor a snapshot of an 80x25 colour screen.
const uint8_t* cellsOf(const char* path, const std::vector<uint8_t>& screen) {
    static_assert(SnapshotFormat::cellBytes == TextScreen::cellBytes, "a snapshot holds one 80x25 screen");
    if (screen.size() == TextScreen::cellBytes)
        return screen.data();
    if (screen.size() == SnapshotFormat::fileSize && std::memcmp(screen.data() + SnapshotFormat::magicAt, "SNAP", 4) == 0) {
        const uint8_t mode = screen[SnapshotFormat::modeAt];
        // Modes 2 and 3 are the 80x25 text modes with colour attributes.
        if ((mode != 2 && mode != 3) || screen[SnapshotFormat::columnsAt] != TextScreen::columns) {
            std::fprintf(stderr, "%s: video mode %u with %u columns, not 80x25 colour text\n", path, mode,
                         screen[SnapshotFormat::columnsAt]);
            return nullptr;
        }
        return screen.data() + SnapshotFormat::headerSize;
    }
    std::fprintf(stderr, "%s: %zu bytes, neither an 80x25 text screen (%zu) nor a screen snapshot (%u)\n", path,
                 screen.size(), TextScreen::cellBytes, unsigned(SnapshotFormat::fileSize));
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SCREEN FONT OUT.png\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> screen, font;
    if (!readWhole(argv[1], screen) || !readWhole(argv[2], font))
        return 1;
    const uint8_t* cells = cellsOf(argv[1], screen);
    if (!cells)
        return 1;
    if (font.empty() || font.size() % 256 != 0 || font.size() / 256 > 32) {
        std::fprintf(stderr, "%s: %zu bytes is not a font of 256 glyphs, 1 to 32 lines high\n", argv[2],
                     font.size());
        return 1;
    }
    const TextScreen::Image image =
        TextScreen::render(cells, font.data(), static_cast<int>(font.size() / 256));
    return PngFile::write(argv[3], image) ? 0 : 1;
}
