// SPDX-License-Identifier: MIT
// The screenshot renderer, run as the screenshot target runs it: cell and
// font files in, a PNG out, read back with libpng's own reader.
#include <gtest/gtest.h>
#include <png.h>

#include "tests/dos/snapshot_format.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// Lets gtest print a wrong pixel as hex, so light red shows as FF5555. The buffer has room for six
// digits and the ending NUL, which is enough while each part is 0 to 255.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return out << text;
}

// The CGA text colours, as a PC colour monitor shows them.
const Rgb cga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Pixels lie row after row from the top, three bytes each and without padding. In a picture 640
// wide, pixel (8, 1) starts at byte (640 + 8) * 3 = 1944. There is no range check, so tests assert
// the width and height before they look at pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Each test gets a fresh folder and a screen of light grey blanks on black. It changes cells with
// put(), may wrap them with asSnapshot(), then run() writes both inputs and starts the renderer,
// and read() loads the picture it made.
class ScreenPng : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/screen_png_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // 80 columns by 25 rows, two bytes a cell: the character, then its attribute.
        cells.assign(4000, 0);
        for (int i = 0; i < 2000; ++i) {
            cells[i * 2] = ' ';
            cells[i * 2 + 1] = 0x07;
        }
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Works on bare cells only: (79, 24) lands on bytes 3998 and 3999, the last two. After
    // asSnapshot() a header stands in front and the offsets no longer fit, so every put() comes
    // first.
    void put(int column, int row, uint8_t character, uint8_t attribute) {
        cells[(row * 80 + column) * 2] = character;
        cells[(row * 80 + column) * 2 + 1] = attribute;
    }
    void save(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The cells as the DOS screen snapshot tool records them.
    void asSnapshot(uint8_t mode, uint8_t columns, const char* magic = "SNAP") {
        // Fields not set below stay zero. The finished header and the cells after it replace the
        // member, so run() saves a snapshot in place of bare cells.
        std::vector<uint8_t> file(SnapshotFormat::headerSize, 0);
        std::copy(magic, magic + 4, file.begin() + SnapshotFormat::magicAt);
        file[SnapshotFormat::kindAt] = SnapshotFormat::Waiting;
        file[SnapshotFormat::modeAt] = mode;
        file[SnapshotFormat::columnsAt] = columns;
        file[SnapshotFormat::cursorShapeAt + 1] = 0x30;   // hidden, as in the menu
        file.insert(file.end(), cells.begin(), cells.end());
        cells = file;
    }
    // Runs the renderer; its exit status.
    int run(const std::vector<uint8_t>& font) {
        save("cells.bin", cells);
        save("font.bin", font);
        const std::string command = std::string("'") + SCREEN_PNG + "' '" + dir + "/cells.bin' '" + dir +
                                    "/font.bin' '" + dir + "/out.png' 2>'" + dir + "/stderr'";
        const int status = std::system(command.c_str());
        // A shell that did not exit normally gives -1, which no test takes for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool outputExists() const { return access((dir + "/out.png").c_str(), F_OK) == 0; }
    Picture read() const {
        Picture picture;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, (dir + "/out.png").c_str())) {
            ADD_FAILURE() << "libpng: " << image.message;
            return picture;
        }
        // The format has to be set between the two libpng calls: it makes libpng convert whatever
        // the file holds to three bytes a pixel, and PNG_IMAGE_SIZE counts with it.
        image.format = PNG_FORMAT_RGB;
        picture.width = image.width;
        picture.height = image.height;
        picture.rgb.resize(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows packed tightly, as Picture::at() expects.
        if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr))
            ADD_FAILURE() << "libpng: " << image.message;
        return picture;
    }

    std::string dir;
    std::vector<uint8_t> cells;
};

// Glyph rows drawn as text: '#' foreground, '.' background.
void expectCell(const Picture& picture, int column, int row, int height, const std::vector<std::string>& lines,
                Rgb foreground, Rgb background) {
    // ASSERT in a helper leaves only the helper, so a bad cell reports its first wrong pixel and
    // the test goes on to the next cell. Needs at least `height` lines of eight characters.
    for (int line = 0; line < height; ++line)
        for (int bit = 0; bit < 8; ++bit) {
            const Rgb want = lines[line][bit] == '#' ? foreground : background;
            const int x = column * 8 + bit, y = row * height + line;
            ASSERT_EQ(picture.at(x, y), want) << "cell " << column << "," << row << " line " << line
                                              << " pixel " << bit;
        }
}

// The highest bit is the leftmost pixel: 0x80 gives "#.......", 0xF0 gives "####....".
std::vector<std::string> rowsOf(const std::vector<uint8_t>& glyph) {
    std::vector<std::string> lines;
    for (uint8_t bits : glyph) {
        std::string line;
        for (int bit = 7; bit >= 0; --bit)
            line += (bits >> bit) & 1 ? '#' : '.';
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ScreenPng, CellsAreDrawnWithTheirGlyphsAndCgaColours) {
    // A font that is blank except for an asymmetric 'A' and a solid block.
    std::vector<uint8_t> font(4096, 0);
    const std::vector<uint8_t> a = {0x80, 0x01, 0xF0, 0x0F, 0x18, 0x24, 0x42, 0x81,
                                    0x00, 0xAA, 0x55, 0x00, 0x3C, 0x00, 0x00, 0xFF};
    // Glyphs follow each other in character order, 16 bytes each, so 'A' (0x41) starts at byte
    // 1040.
    std::copy(a.begin(), a.end(), font.begin() + 0x41 * 16);
    std::fill(font.begin() + 0xDB * 16, font.begin() + 0xDC * 16, 0xFF);

    // The low four bits are the foreground and the next three the background: 0x1E is colour 14 on
    // colour 1.
    put(0, 0, 'A', 0x1E);     // yellow on blue, top-left corner
    put(1, 0, ' ', 0x70);     // light grey background right beside it
    put(40, 12, 'A', 0xF1);   // blink bit: blue on light grey, not blinking
    put(79, 24, 0xDB, 0x4C);  // the last cell: a block in light red on red
    for (int colour = 0; colour < 16; ++colour) {
        put(colour, 3, 0xDB, uint8_t(colour));              // every foreground
        // Bit 3 of the colour ends up as the blink bit: colour 9 gives 0x90, which must look the
        // same as 0x10, plain blue.
        put(colour, 4, ' ', uint8_t((colour & 7) << 4 | (colour & 8) << 4));  // every background, blink too
    }
    ASSERT_EQ(run(font), 0);

    const Picture picture = read();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    const std::vector<std::string> blank(16, "........");
    const std::vector<std::string> solid(16, "########");
    expectCell(picture, 0, 0, 16, rowsOf(a), cga[14], cga[1]);
    expectCell(picture, 1, 0, 16, blank, cga[0], cga[7]);
    // The untouched neighbours here and at column 78 show that a cell does not spill over its
    // edges. A blank glyph has no foreground pixels, so the foreground passed does not matter.
    expectCell(picture, 2, 0, 16, blank, cga[0], cga[0]);
    expectCell(picture, 40, 12, 16, rowsOf(a), cga[1], cga[7]);
    expectCell(picture, 79, 24, 16, solid, cga[12], cga[4]);
    expectCell(picture, 78, 24, 16, blank, cga[0], cga[0]);
    for (int colour = 0; colour < 16; ++colour) {
        expectCell(picture, colour, 3, 16, solid, cga[colour], cga[0]);
        expectCell(picture, colour, 4, 16, blank, cga[0], cga[colour & 7]);
    }
    // Nothing else is drawn: the rest stays blanks in light grey on black.
    // Non-black cells: the four placed above, fifteen foregrounds (colour 0
    // is black) and fourteen backgrounds (0 and 8 are black), 128 pixels each.
    int coloured = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            coloured += !(picture.at(x, y) == cga[0]);
    // 33 cells of 8 by 16 pixels, 4224 in all. Both colours of each 'A' cell are non-black, so its
    // background pixels count too.
    EXPECT_EQ(coloured, (4 + 15 + 14) * 128);
}

}  // namespace

TEST_F(ScreenPng, TheFontHeightComesFromTheFontSize) {
    // 2048 bytes for 256 characters make 8 lines each, and 25 rows of 8 lines a picture 200 high.
    std::vector<uint8_t> font(256 * 8, 0);
    font[0x41 * 8 + 0] = 0x80;   // 'A': top-left pixel
    font[0x41 * 8 + 7] = 0x01;   // and bottom-right: the cell is 8 lines high
    put(79, 24, 'A', 0x0F);
    ASSERT_EQ(run(font), 0);
    const Picture picture = read();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 200);
    std::vector<std::string> lines(8, "........");
    lines[0] = "#.......";
    lines[7] = ".......#";
    expectCell(picture, 79, 24, 8, lines, cga[15], cga[0]);
}

TEST_F(ScreenPng, InputsOfTheWrongSizeAreRefused) {
    struct Case {
        // One byte too few or too many cells, a font that is not a whole number of lines for 256
        // characters, an empty font, and one that divides evenly but into 33 lines.
        std::size_t cellBytes, fontBytes;
    } cases[] = {{3999, 4096}, {4001, 4096}, {4000, 4095}, {4000, 0}, {4000, 256 * 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cellBytes) + " cell bytes, " + std::to_string(c.fontBytes) + " font bytes");
        cells.assign(c.cellBytes, 0x07);
        // Otherwise a picture written by one case would also fail the cases after it.
        std::remove((dir + "/out.png").c_str());
        EXPECT_NE(run(std::vector<uint8_t>(c.fontBytes, 0)), 0);
        EXPECT_FALSE(outputExists());
    }
}

TEST_F(ScreenPng, ScreenSnapshotsOfTheDosToolsAreRead) {
    std::vector<uint8_t> font(4096, 0);
    std::fill(font.begin() + 0xDB * 16, font.begin() + 0xDC * 16, 0xFF);
    // The first and last cells are marked, so a header taken for cells, or cells cut off at the
    // end, would show.
    put(0, 0, 0xDB, 0x0E);
    put(79, 24, 0xDB, 0x0C);
    asSnapshot(3, 80);
    ASSERT_EQ(run(font), 0);
    const Picture picture = read();
    ASSERT_EQ(picture.height, 400);
    const std::vector<std::string> solid(16, "########");
    expectCell(picture, 0, 0, 16, solid, cga[14], cga[0]);
    expectCell(picture, 79, 24, 16, solid, cga[12], cga[0]);
}

TEST_F(ScreenPng, SnapshotsOfOtherScreensAreRefused) {
    // The last case has a good mode and width, so only the magic can get it refused; mode 7
    // likewise has the right 80 columns.
    struct Case {
        const char* what;
        uint8_t mode, columns;
        const char* magic;
    } cases[] = {
        {"monochrome text, mode 7", 7, 80, "SNAP"},
        {"40 columns, mode 1", 1, 40, "SNAP"},
        {"a graphics mode", 0x13, 40, "SNAP"},
        {"not a snapshot", 3, 80, "SNIP"},
    };
    // asSnapshot() puts its header in front of whatever the cells hold. Without going back to the
    // bare cells the headers would pile up, and later cases could be refused for their size alone.
    const std::vector<uint8_t> plain = cells;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cells = plain;
        asSnapshot(c.mode, c.columns, c.magic);
        std::remove((dir + "/out.png").c_str());
        EXPECT_NE(run(std::vector<uint8_t>(4096, 0)), 0);
        EXPECT_FALSE(outputExists());
    }
}
