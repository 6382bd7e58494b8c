// The cell picture to terminal bytes: attribute changes in both colour
// modes, cursor moves, and that what the encoder sends makes a terminal
// (libvterm) show exactly the picture, sending nothing when nothing changed.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>
#include <string>

#include "platform/terminal/screen_encoder.h"
#include "tests/support/erase_check.h"
#include "tests/support/vterm_screen.h"

namespace {

using namespace ScreenEncoding;

std::string visible(const std::string& bytes) {
    std::string out;
    for (char c : bytes)
        out += c == 0x1B ? std::string("\\e") : c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n")
                                                                                            : std::string(1, c);
    return out;
}

struct AttributeCase {
    bool fromKnown;
    uint8_t from, to;
    const char* sixteen;
    const char* indexed;
    const char* trueColour;
};

TEST(AttributeChangeTest, SendsOnlyWhatChangedInEveryColourMode) {
    const AttributeCase cases[] = {
        // Unknown: everything, after a reset of whatever the terminal had on.
        {false, 0, 0x07, "\x1b[0;37;40m", "\x1b[0;38;5;248;48;5;16m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
        {false, 0x07, 0x07, "\x1b[0;37;40m", "\x1b[0;38;5;248;48;5;16m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
        {false, 0, 0x9E, "\x1b[0;5;93;44m", "\x1b[0;5;38;5;227;48;5;19m", "\x1b[0;5;38;2;255;255;85;48;2;0;0;170m"},
        // Known: only the parts that differ, nothing at all for no change.
        {true, 0x07, 0x07, "", "", ""},
        {true, 0x07, 0x0F, "\x1b[97m", "\x1b[38;5;231m", "\x1b[38;2;255;255;255m"},
        {true, 0x07, 0x17, "\x1b[44m", "\x1b[48;5;19m", "\x1b[48;2;0;0;170m"},
        {true, 0x17, 0x97, "\x1b[5m", "\x1b[5m", "\x1b[5m"},
        {true, 0x97, 0x17, "\x1b[25m", "\x1b[25m", "\x1b[25m"},
        {true, 0x07, 0x46, "\x1b[33;41m", "\x1b[38;5;130;48;5;124m", "\x1b[38;2;170;85;0;48;2;170;0;0m"},
        {true, 0x0F, 0xF0, "\x1b[5;30;47m", "\x1b[5;38;5;16;48;5;248m", "\x1b[5;38;2;0;0;0;48;2;170;170;170m"},
    };
    for (const AttributeCase& c : cases) {
        std::string sixteen, indexed, trueColour;
        appendAttributeChange(sixteen, c.fromKnown, c.from, c.to, ColourMode::Sixteen);
        appendAttributeChange(indexed, c.fromKnown, c.from, c.to, ColourMode::Indexed256);
        appendAttributeChange(trueColour, c.fromKnown, c.from, c.to, ColourMode::TrueColour);
        EXPECT_EQ(visible(sixteen), visible(c.sixteen)) << std::hex << int(c.from) << " -> " << int(c.to);
        EXPECT_EQ(visible(indexed), visible(c.indexed)) << std::hex << int(c.from) << " -> " << int(c.to);
        EXPECT_EQ(visible(trueColour), visible(c.trueColour)) << std::hex << int(c.from) << " -> " << int(c.to);
    }
}

// Each colour alone, as foreground and (0-7, the PC's backgrounds) as
// background, in every mode: the ANSI number (red from bit 0, where the PC
// has blue), the nearest of the 256-colour palette's cube and greys, and
// the exact CGA colour.
TEST(AttributeChangeTest, EveryPcColourInEveryMode) {
    struct Colour {
        const char* sixteenForeground;
        const char* sixteenBackground;
        int paletteIndex;
        const char* rgb;
    };
    const Colour colours[16] = {
        {"30", "40", 16, "0;0;0"},          // black
        {"34", "44", 19, "0;0;170"},        // blue: #0000af
        {"32", "42", 34, "0;170;0"},        // green: #00af00
        {"36", "46", 37, "0;170;170"},      // cyan: #00afaf
        {"31", "41", 124, "170;0;0"},       // red: #af0000
        {"35", "45", 127, "170;0;170"},     // magenta: #af00af
        {"33", "43", 130, "170;85;0"},      // brown: #af5f00
        {"37", "47", 248, "170;170;170"},   // light grey: the grey #a8a8a8, nearer than #afafaf
        {"90", nullptr, 240, "85;85;85"},   // dark grey: #585858
        {"94", nullptr, 63, "85;85;255"},   // #5f5fff
        {"92", nullptr, 83, "85;255;85"},   // #5fff5f
        {"96", nullptr, 87, "85;255;255"},  // #5fffff
        {"91", nullptr, 203, "255;85;85"},  // #ff5f5f
        {"95", nullptr, 207, "255;85;255"}, // #ff5fff
        {"93", nullptr, 227, "255;255;85"}, // yellow: #ffff5f
        {"97", nullptr, 231, "255;255;255"},// white: #ffffff
    };
    for (int colour = 0; colour < 16; ++colour) {
        const Colour& c = colours[colour];
        const std::string index = std::to_string(c.paletteIndex);
        struct Layer {
            uint8_t from, to;
            std::string sixteen, indexed, rgb;
        };
        std::vector<Layer> layers = {{colour == 0 ? uint8_t{0x01} : uint8_t{0x00}, static_cast<uint8_t>(colour),
                                      c.sixteenForeground, "38;5;" + index, std::string("38;2;") + c.rgb}};
        if (c.sixteenBackground)
            layers.push_back({colour == 0 ? uint8_t{0x10} : uint8_t{0x00}, static_cast<uint8_t>(colour << 4),
                              c.sixteenBackground, "48;5;" + index, std::string("48;2;") + c.rgb});
        for (const Layer& layer : layers) {
            const std::pair<ColourMode, std::string> modes[] = {{ColourMode::Sixteen, layer.sixteen},
                                                                {ColourMode::Indexed256, layer.indexed},
                                                                {ColourMode::TrueColour, layer.rgb}};
            for (const auto& mode : modes) {
                std::string out;
                appendAttributeChange(out, true, layer.from, layer.to, mode.first);
                EXPECT_EQ(visible(out), visible("\x1b[" + mode.second + "m"))
                    << "colour " << colour << ", attribute " << std::hex << int(layer.to);
            }
        }
    }
}

TEST(CursorMoveTest, TakesTheShortestSequence) {
    struct Move {
        bool known;
        int fromColumn, fromRow, toColumn, toRow;
        bool pendingWrap;
        const char* bytes;
    };
    const Move moves[] = {
        {false, 0, 0, 0, 0, false, "\x1b[H"},
        {false, 0, 0, 10, 5, false, "\x1b[6;11H"},
        {false, 0, 0, 0, 5, false, "\x1b[6H"},
        {true, 10, 5, 10, 5, false, ""},
        {true, 5, 3, 9, 3, false, "\x1b[4C"},
        {true, 5, 3, 6, 3, false, "\x1b[C"},
        {true, 9, 3, 5, 3, false, "\x1b[4D"},
        {true, 40, 3, 0, 4, false, "\r\n"},
        {true, 40, 3, 1, 3, false, "\r\x1b[C"},
        {true, 40, 3, 40, 2, false, "\x1b[A"},
        {true, 0, 20, 0, 0, false, "\x1b[H"},
        // After the last column: never a relative move.
        {true, 79, 3, 0, 4, true, "\r\n"},
        {true, 79, 3, 79, 3, true, "\x1b[80G"},
        {true, 79, 3, 78, 3, true, "\x1b[79G"},
        {true, 79, 3, 1, 3, true, "\r\x1b[C"},
        {true, 79, 3, 0, 9, true, "\x1b[10H"},
        // Line feeds, backspaces, an absolute column or row where shorter.
        {true, 7, 3, 7, 5, false, "\n\n"},
        {true, 7, 3, 5, 4, false, "\b\b\n"},
        {true, 7, 3, 6, 3, false, "\b"},
        {true, 40, 3, 3, 3, false, "\x1b[4G"},
        {true, 70, 3, 5, 3, false, "\x1b[6G"},
        {true, 10, 3, 10, 12, false, "\x1b[9B"},
        {true, 10, 20, 10, 3, false, "\x1b[4d"},
        {true, 70, 3, 9, 20, false, "\x1b[21;10H"},
        {true, 60, 5, 0, 5, false, "\r"},
    };
    for (const Move& m : moves) {
        std::string out;
        appendCursorMove(out, m.known, m.fromColumn, m.fromRow, m.toColumn, m.toRow, m.pendingWrap);
        EXPECT_EQ(visible(out), visible(m.bytes))
            << m.fromColumn << "," << m.fromRow << " -> " << m.toColumn << "," << m.toRow;
    }
}

// What the terminal shows must be the frame, cell for cell, and the cursor
// where the frame has it when it shows.
void expectShows(const VtermScreen& terminal, const Frame& frame, const std::string& when) {
    int wrong = 0;
    for (int row = 0; row < rows && wrong < 5; ++row)
        for (int column = 0; column < columns && wrong < 5; ++column) {
            const VtermScreen::Cell seen = terminal.cell(row, column);
            const Cell meant = frame.cells[row][column];
            if (!seen.problem.empty() || !Cell{seen.character, seen.attribute}.looksLike(meant)) {
                ++wrong;
                ADD_FAILURE() << when << ": cell " << column + 1 << "," << row + 1 << " shows " << int(seen.character)
                              << "/" << std::hex << int(seen.attribute) << " instead of " << std::dec
                              << int(meant.character) << "/" << std::hex << int(meant.attribute) << seen.problem;
            }
        }
    EXPECT_EQ(terminal.cursorVisible(), frame.cursorVisible) << when;
    if (frame.cursorVisible) {
        EXPECT_EQ(terminal.cursorColumn(), frame.cursorColumn) << when;
        EXPECT_EQ(terminal.cursorRow(), frame.cursorRow) << when;
    }
}

struct RoundTripCase {
    Style style;
    int windowColumns, windowRows;   // the terminal's size; 0: not known
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << "colours " << static_cast<int>(c.style.colours) << (c.style.repeat ? ", REP" : "")
         << (c.style.backColourErase ? ", bce" : ", no bce") << ", " << c.windowColumns << "x" << c.windowRows;
}

class EncoderRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Random changes of every kind: single cells, runs along a row, cells of
// the last column, the whole screen, cursor moves and visibility; after
// each, the terminal must show the frame, and encoding it again sends
// nothing. Without bce no erase may be in a colour; on a terminal larger
// than the picture every cell beside it keeps the terminal's default colours.
TEST_P(EncoderRoundTrip, TerminalShowsEveryFrameAndAnUnchangedFrameSendsNothing) {
    const RoundTripCase c = GetParam();
    const bool larger = c.windowColumns > columns || c.windowRows > rows;
    Encoder encoder(c.style);
    encoder.setWindow(c.windowColumns, c.windowRows);
    VtermScreen terminal(larger ? c.windowRows : rows, larger ? c.windowColumns : columns);
    // Whatever the shell left there, in its colours.
    terminal.feed("\x1b[H\x1b[2J\x1b[31;47mold lines\r\n\x1b[0mand more");
    Frame frame;
    std::mt19937 random(1234);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Mostly few attributes, as a real screen has, now and then any byte.
    const uint8_t usual[] = {0x07, 0x0F, 0x17, 0x1F, 0x4F, 0x2E, 0x84};
    auto attribute = [&] { return pick(4) == 0 ? static_cast<uint8_t>(pick(256)) : usual[pick(7)]; };
    auto character = [&] { return static_cast<uint8_t>(pick(3) == 0 ? pick(256) : ' ' + pick(95)); };

    for (int step = 0; step < 300; ++step) {
        switch (pick(8)) {
        case 0:
            for (int n = pick(4) + 1; n > 0; --n)
                frame.cells[pick(rows)][pick(columns)] = Cell{character(), attribute()};
            break;
        case 1: {
            const int row = pick(rows), start = pick(columns), length = pick(columns - start) + 1;
            const uint8_t a = attribute();
            for (int c = start; c < start + length; ++c)
                frame.cells[row][c] = Cell{pick(5) == 0 ? frame.cells[row][c].character : character(), a};
            break;
        }
        case 2:
            frame.cells[pick(rows)][columns - 1] = Cell{character(), attribute()};
            frame.cells[pick(rows)][0] = Cell{character(), attribute()};
            break;
        case 3:
            if (pick(10) == 0) {
                const uint8_t a = attribute();
                for (auto& row : frame.cells)
                    for (Cell& cell : row)
                        cell = Cell{' ', a};
            }
            break;
        case 4:
            frame.cursorColumn = static_cast<uint8_t>(pick(columns));
            frame.cursorRow = static_cast<uint8_t>(pick(rows));
            break;
        case 5:
            frame.cursorVisible = !frame.cursorVisible;
            break;
        case 6: {   // one glyph repeated, as a box's lines are
            const int row = pick(rows), start = pick(columns), length = pick(columns - start) + 1;
            const Cell cell{character(), attribute()};
            for (int c = start; c < start + length; ++c)
                frame.cells[row][c] = cell;
            break;
        }
        case 7: {   // blanks on one background, often to the row's end
            const int row = pick(rows), start = pick(columns);
            const int end = pick(2) == 0 ? columns : start + pick(columns - start) + 1;
            const uint8_t background = static_cast<uint8_t>(pick(8) << 4);
            for (int c = start; c < end; ++c)
                frame.cells[row][c] = Cell{pick(4) == 0 ? uint8_t{0} : uint8_t{' '},
                                           static_cast<uint8_t>(background | pick(16) | (pick(4) == 0 ? 0x80 : 0))};
            break;
        }
        }
        std::string out;
        encoder.encode(frame, out);
        terminal.feed(out);
        expectShows(terminal, frame, "step " + std::to_string(step));
        if (!c.style.backColourErase || larger) {
            const bool bce = c.style.backColourErase, narrow = c.windowColumns <= columns;
            ASSERT_EQ(EraseCheck::erasesInColour(out, bce, bce && narrow), "") << "step " << step;
        }
        for (int row = 0; larger && row < c.windowRows; ++row)
            for (int column = row < rows ? columns : 0; column < c.windowColumns; ++column) {
                const VtermScreen::Cell beside = terminal.cell(row, column);
                ASSERT_TRUE(beside.character == ' ' && beside.problem.find("default colours") != std::string::npos)
                    << "step " << step << ": cell " << column + 1 << "," << row + 1 << " beside the picture";
            }
        if (HasFailure())
            return;
        std::string again;
        encoder.encode(frame, again);
        ASSERT_EQ(visible(again), "") << "step " << step << ": an unchanged frame sent bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryColourModeWithAndWithoutRepeatsAndBce, EncoderRoundTrip,
    ::testing::Values(RoundTripCase{Style{ColourMode::Sixteen, Glyphs::Set::Utf8, false}, 80, 25},
                      RoundTripCase{Style{ColourMode::Sixteen, Glyphs::Set::Utf8, true}, 0, 0},
                      RoundTripCase{Style{ColourMode::Indexed256, Glyphs::Set::Utf8, true}, 80, 25},
                      RoundTripCase{Style{ColourMode::TrueColour, Glyphs::Set::Utf8, false}, 80, 25},
                      RoundTripCase{Style{ColourMode::Indexed256, Glyphs::Set::Utf8, false, false}, 80, 25},
                      RoundTripCase{Style{ColourMode::Sixteen, Glyphs::Set::Utf8, true, false}, 80, 25},
                      RoundTripCase{Style{ColourMode::Indexed256, Glyphs::Set::Utf8, true}, 100, 32},
                      RoundTripCase{Style{ColourMode::Sixteen, Glyphs::Set::Utf8, false}, 80, 30},
                      RoundTripCase{Style{ColourMode::TrueColour, Glyphs::Set::Utf8, true, false}, 132, 25}));

TEST(EncoderTest, OneChangedCellCostsOneMoveAndItsGlyph) {
    Encoder encoder(Style{});
    Frame frame;
    frame.cursorVisible = false;
    std::string first;
    encoder.encode(frame, first);
    EXPECT_EQ(visible(first), visible("\x1b[?25l\x1b[0;37;40m\x1b[H\x1b[2J")) << "hide the cursor, then clear";

    frame.cells[4][10].character = 'X';
    std::string one;
    encoder.encode(frame, one);
    EXPECT_EQ(visible(one), visible("\x1b[5;11HX"));

    // Two changes one cell apart on one attribute: the cell between is
    // written again, which is shorter than a move over it.
    frame.cells[4][12].character = 'Y';
    frame.cells[4][14].character = 'Z';
    std::string two;
    encoder.encode(frame, two);
    EXPECT_EQ(visible(two), " Y Z");

    // Five cells on: a move is shorter than writing them. A different
    // attribute: one change of colour, not a full reset.
    frame.cells[4][20] = Cell{'Q', 0x1F};
    std::string coloured;
    encoder.encode(frame, coloured);
    EXPECT_EQ(visible(coloured), visible("\x1b[5C\x1b[97;44mQ"));
}

TEST(EncoderTest, ClearsAndRedrawsEverythingAfterInvalidate) {
    Encoder encoder(Style{});
    VtermScreen terminal;
    Frame frame;
    frame.cells[3][3] = Cell{'#', 0x4E};
    std::string out;
    encoder.encode(frame, out);
    terminal.feed(out);
    terminal.feed("\x1b[0m\x1b[H\x1b[2Jgarbage");   // the terminal lost its content (a resize)
    encoder.invalidate();
    out.clear();
    encoder.encode(frame, out);
    terminal.feed(out);
    expectShows(terminal, frame, "after invalidate");
}

// The shell's prompt comes below the screen, at the start of the row below
// row 24, wherever the program left the cursor: after the last column
// written (a pending wrap), on an empty row, among the menu lines.
TEST(EncoderTest, LeaveGoesBelowTheScreenInTheTerminalsColours) {
    struct Case {
        int column, row;
        int windowRows;
    };
    const Case cases[] = {
        {73, 23, 25}, {0, 23, 25}, {0, 10, 25}, {5, 18, 25}, {79, 24, 25}, {0, 0, 25},
        {5, 18, 24},   // the shell's line scrolls the screen up by one, as after S
        {79, 3, 32},
    };
    for (const Case& c : cases) {
        Encoder encoder(Style{});
        encoder.setWindow(80, c.windowRows);
        VtermScreen terminal(c.windowRows, 80);
        Frame frame;
        frame.cells[10][10] = Cell{'*', 0x9C};
        frame.cells[3][79] = Cell{'#', 0x1F};
        frame.cursorColumn = static_cast<uint8_t>(c.column);
        frame.cursorRow = static_cast<uint8_t>(c.row);
        frame.cursorVisible = false;
        std::string out;
        encoder.encode(frame, out);
        frame.cells[3][79].character = '%';   // the last column written last: a pending wrap
        encoder.encode(frame, out);
        encoder.leave(out, true);
        terminal.feed(out);
        const std::string where = std::to_string(c.column) + "," + std::to_string(c.row) + " in " +
                                  std::to_string(c.windowRows) + " rows";
        const int below = c.windowRows == 24 ? 23 : 24;   // after the scroll, the last row
        const int scrolled = c.windowRows == 24 ? 1 : 0;
        EXPECT_TRUE(terminal.cursorVisible()) << where;
        EXPECT_EQ(terminal.cursorColumn(), 0) << where;
        EXPECT_EQ(terminal.cursorRow(), below) << where;
        terminal.feed("x");   // written after the hand-back: the terminal's own colours
        const VtermScreen::Cell after = terminal.cell(below, 0);
        EXPECT_EQ(after.character, 'x') << where;
        EXPECT_NE(after.problem.find("default colours"), std::string::npos) << where << ": attributes were not reset";
        for (int column = 1; column < 80; ++column)
            EXPECT_NE(terminal.cell(below, column).problem.find("default colours"), std::string::npos)
                << where << ": the shell's line is not in its own colours at column " << column + 1;
        EXPECT_EQ(terminal.cell(10 - scrolled, 10).character, '*') << where << ": the last screen must stay";
    }
}

}  // namespace
