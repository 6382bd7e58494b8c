// SPDX-License-Identifier: MIT
// The terminal device's screen half driven by the real console: line mode
// before the first mode switch, the full screen after it, a terminal too
// small for 80x25, and the hand-back. What it sends goes through libvterm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/terminal_screen.h"
#include "screen/text_console.h"
#include "screen/video_bios.h"
#include "tests/support/vterm_screen.h"

namespace {

using TerminalScreen::Screen;

Screen* screen;
std::string sent;

// A console device over the screen under test; the keys are not used here.
const ConsoleDevice device = {
    [] { return screen->foundScreen(); },
    [] { screen->setMode3(); },
    [](uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
        screen->putCells(column, row, characters, count, attribute);
    },
    [](uint8_t attribute) { screen->scrollUp(attribute); },
    [](uint8_t column, uint8_t row) { screen->setCursor(column, row); },
    [](uint16_t shape) { screen->setCursorShape(shape); },
    [] { sent += '\a'; },
    [] { screen->present(sent); },
    [] { return uint16_t{0}; },
    [] { return false; },
    [] {},
    [] { return uint16_t{0x0020}; },
};

class TerminalScreenTest : public ::testing::Test {
protected:
    void start(ScreenEncoding::Style style = {}) {
        terminalScreen = new Screen(style);
        screen = terminalScreen;
        sent.clear();
        TextConsole::initialise(device, [](uint8_t) { FAIL() << "the console ended the run"; });
        VideoBios::initialise(device);
    }
    void TearDown() override { delete terminalScreen; }
    // What was sent since the last call.
    std::string take() {
        std::string bytes;
        bytes.swap(sent);
        return bytes;
    }
    std::string rowText(const VtermScreen& terminal, int row, int width = 80, bool grey = true) {
        std::string text;
        for (int column = 0; column < width; ++column)
            text += static_cast<char>(terminal.cell(row, column, grey).character);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    Screen* terminalScreen = nullptr;
};

TEST_F(TerminalScreenTest, LineModeDrawsNothingOfItsOwn) {
    start();
    EXPECT_FALSE(screen->fullScreen());
    const FoundScreen found = screen->foundScreen();
    EXPECT_EQ(found.mode, 3);
    EXPECT_EQ(found.column, 0);
    EXPECT_EQ(found.row, 24);
    EXPECT_EQ(found.attribute, 0x07);
    VideoBios::setCursorShape(0x0607);   // the program shows the cursor first thing
    TextConsole::moveCursor(1, 25);
    EXPECT_EQ(take(), "") << "the found screen was touched";
}

TEST_F(TerminalScreenTest, LineModeTextComesOutAtTheTerminalsCursorAsPlainText) {
    start();
    VtermScreen terminal;
    terminal.feed("C:\\GAMES>pelcfg\r\n");   // what the shell left
    TextConsole::writeLine("BRASS PELICAN Config");
    TextConsole::writeLine("");
    TextConsole::writeText("Mono");
    TextConsole::writeText("\b\bXY");
    const std::string bytes = take();
    EXPECT_EQ(bytes, "BRASS PELICAN Config\n\r\nMono\b\bXY")
        << "only text, CR, LF and moves within the line";
    terminal.feed(bytes);
    EXPECT_EQ(rowText(terminal, 0), "C:\\GAMES>pelcfg");
    EXPECT_EQ(rowText(terminal, 1), "BRASS PELICAN Config");
    EXPECT_EQ(rowText(terminal, 2), "");
    EXPECT_EQ(rowText(terminal, 3), "MoXY");
    EXPECT_EQ(terminal.cursorRow(), 3);
    EXPECT_EQ(terminal.cursorColumn(), 4);
    EXPECT_TRUE(terminal.cell(3, 0, false).problem.find("default colours") != std::string::npos)
        << "line-mode text is in the terminal's own colours";
}

TEST_F(TerminalScreenTest, LineModeWrapsAtColumn80AndScrollsAtTheBottom) {
    start();
    VtermScreen wide(5, 100);   // wider than the PC screen: the wrap is the program's own
    wide.feed("\x1b[5;1H");     // the last row
    TextConsole::writeText(std::string(80, 'a').append("bcd").c_str());
    wide.feed(take());
    EXPECT_EQ(rowText(wide, 3, 100), std::string(80, 'a'));
    EXPECT_EQ(rowText(wide, 4, 100), "bcd");
    EXPECT_EQ(wide.cursorColumn(), 3);
    EXPECT_EQ(wide.cursorRow(), 4);
}

// Line mode set no attribute, so it resets none: a terminal without escape
// sequences gets none. The shell's prompt starts a line of its own.
TEST_F(TerminalScreenTest, LineModeLeaveEndsTheLineAndUndoesOnlyWhatItChanged) {
    struct Case {
        const char* text;
        bool hideCursor;
        const char* sent;
    };
    const Case cases[] = {
        {"^C", false, "^C\r\n"},
        {"", false, ""},
        {"^C", true, "\x1b[?25l^C\r\n\x1b[?25h"},
    };
    for (const Case& c : cases) {
        start();
        if (c.hideCursor)
            VideoBios::setCursorShape(0x2000);
        TextConsole::writeText(c.text);
        screen->leave(sent);
        EXPECT_EQ(take(), c.sent) << c.text << (c.hideCursor ? ", cursor hidden" : "");
        delete terminalScreen;
        terminalScreen = nullptr;
    }
}

TEST_F(TerminalScreenTest, FirstModeSwitchClearsAndDrawsTheWholePicture) {
    start();
    VtermScreen terminal;
    terminal.feed("\x1b[1;33;45mwhat the shell left\r\n");
    TextConsole::setTextMode80x25();
    EXPECT_TRUE(screen->fullScreen());
    TextConsole::setTextColour(14);
    TextConsole::setTextBackground(4);
    TextConsole::moveCursor(79, 25);
    TextConsole::writeText("!");
    terminal.feed(take());
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const VtermScreen::Cell cell = terminal.cell(row, column);
            const bool written = row == 24 && column == 78;
            ASSERT_EQ(cell.problem, "") << column << "," << row;
            ASSERT_EQ(cell.character, written ? '!' : ' ') << column << "," << row;
            ASSERT_EQ(cell.attribute, written ? 0x4E : 0x07) << column << "," << row;
        }
    EXPECT_EQ(terminal.cursorColumn(), 79);
    EXPECT_EQ(terminal.cursorRow(), 24);
}

TEST_F(TerminalScreenTest, TooSmallShowsANoticeThenRepaintsWhenLargeEnough) {
    start();
    screen->setTerminalSize(60, 20);
    TextConsole::setTextMode80x25();
    TextConsole::writeText("hello");
    TextConsole::writeText(" world");
    EXPECT_TRUE(screen->tooSmall());
    VtermScreen small(20, 60);
    const std::string notice = take();
    small.feed(notice);
    EXPECT_EQ(rowText(small, 0, 60, true), "Please make the terminal at least 80x24 (it is 60x20).");
    EXPECT_FALSE(small.cursorVisible()) << "the cursor shows while the notice does";
    EXPECT_EQ(notice.find("hello"), std::string::npos) << "the picture was drawn into a terminal too small for it";
    TextConsole::writeText("!");
    EXPECT_EQ(take(), "") << "the notice is sent once";

    screen->setTerminalSize(100, 30);
    EXPECT_FALSE(screen->tooSmall());
    TextConsole::writeText("?");
    const std::string repaint = take();
    EXPECT_LT(repaint.find("\x1b[H\x1b[2J"), repaint.find("hello")) << "no clear before the repaint";
    EXPECT_EQ(repaint.find("\x1b[0"), 0u) << "the attributes the notice left were not reset";
    VtermScreen large(30, 100);
    large.feed(repaint);
    EXPECT_EQ(rowText(large, 0, 100, false), "hello world!?");
    EXPECT_EQ(large.cell(0, 0).problem, "");
    EXPECT_NE(large.cell(0, 80).problem.find("default colours"), std::string::npos) << "beside the picture";
    EXPECT_NE(large.cell(25, 0).problem.find("default colours"), std::string::npos) << "below the picture";

    screen->setTerminalSize(120, 40);   // any resize repaints: terminals rewrap or clear on their own
    TextConsole::moveCursor(1, 2);
    EXPECT_NE(take().find("\x1b[H\x1b[2J"), std::string::npos);
}

// After a suspend the terminal shows whatever the shell left: repaint()
// makes the next frame clear it and draw everything, cursor state included.
TEST_F(TerminalScreenTest, RepaintDrawsEverythingAgain) {
    start();
    TextConsole::setTextMode80x25();
    TextConsole::writeText("kept");
    VideoBios::setCursorShape(0x2000);
    VtermScreen terminal;
    terminal.feed(take());
    screen->leave(sent);
    terminal.feed(take());
    terminal.feed("\x1b[0m\x1b[H\x1b[2J$ fg\r\n");   // the shell's own output meanwhile
    screen->present(sent);
    EXPECT_EQ(take(), "") << "nothing changed for the program, so nothing is sent without repaint()";
    screen->repaint();
    screen->present(sent);
    terminal.feed(take());
    EXPECT_EQ(rowText(terminal, 0), "kept");
    EXPECT_EQ(rowText(terminal, 1), "");
    EXPECT_FALSE(terminal.cursorVisible());
}

// Each size the notice is shown in: its words wrapped to the width, the
// ways out on a line of their own, on as many rows as there are, and
// nothing past the terminal's edge.
TEST_F(TerminalScreenTest, TheNoticeFitsTheTerminalItIsShownIn) {
    struct Case {
        int columns, rows;
        std::vector<std::string> lines;
    };
    const std::string ways = "ESC quits if no colour was changed; Ctrl-C quits without saving.";
    const Case cases[] = {
        {79, 24, {"Please make the terminal at least 80x24 (it is 79x24).", ways}},
        {80, 23, {"Please make the terminal at least 80x24 (it is 80x23).", ways}},
        {40, 8, {"Please make the terminal at least 80x24", "(it is 40x8).", "ESC quits if no colour was changed;",
                 "Ctrl-C quits without saving."}},
        {20, 10, {"Please make the", "terminal at least", "80x24 (it is 20x10).", "ESC quits if no", "colour was changed;",
                  "Ctrl-C quits without", "saving."}},
        {16, 3, {"Please make the", "terminal at", "least 80x24 (it"}},
        {8, 2, {"Please", "make the"}},
        {5, 2, {"Pleas", "e"}},
    };
    for (const Case& c : cases) {
        start();
        screen->setTerminalSize(c.columns, c.rows);
        TextConsole::setTextMode80x25();
        ASSERT_TRUE(screen->tooSmall()) << c.columns << "x" << c.rows;
        // One column and row more than the terminal has, to see nothing lands there.
        VtermScreen terminal(c.rows + 1, c.columns + 1);
        terminal.feed(take());
        for (int row = 0; row <= c.rows; ++row)
            EXPECT_EQ(rowText(terminal, row, c.columns + 1, true), row < int(c.lines.size()) ? c.lines[row] : "")
                << c.columns << "x" << c.rows << ", row " << row + 1;
        EXPECT_FALSE(terminal.cursorVisible()) << c.columns << "x" << c.rows;
        delete terminalScreen;
        terminalScreen = nullptr;
    }
}

// Which keys reach the program: all of them while the screen shows (and in
// line mode); under the notice only ESC, from a terminal (27) or a PC
// keyboard (scan code 1), so that no letter changes or saves colours unseen.
TEST_F(TerminalScreenTest, UnderTheNoticeOnlyEscReachesTheProgram) {
    const uint16_t typed[] = {'c', 'S', 's', 'L', 0x4800, 0x1F00, 27, 13, 0x011B, 0x0300, 'y'};
    const struct {
        const char* state;
        int columns, rows;
        bool fullScreen;
        std::vector<uint16_t> taken;
    } cases[] = {
        {"80x24", 80, 24, true, std::vector<uint16_t>(std::begin(typed), std::end(typed))},
        {"80x23", 80, 23, true, {27, 0x011B}},
        {"20x10", 20, 10, true, {27, 0x011B}},
        {"80x23 in line mode", 80, 23, false, std::vector<uint16_t>(std::begin(typed), std::end(typed))},
    };
    for (const auto& c : cases) {
        start();
        screen->setTerminalSize(c.columns, c.rows);
        if (c.fullScreen)
            TextConsole::setTextMode80x25();
        KeyQueue keys;
        for (uint16_t word : typed)
            keys.push(word);
        std::vector<uint16_t> taken;
        uint16_t word;
        while (screen->nextKey(keys, word))
            taken.push_back(word);
        EXPECT_EQ(taken, c.taken) << c.state;
        EXPECT_TRUE(keys.empty()) << c.state;
        delete terminalScreen;
        terminalScreen = nullptr;
    }
}

// 80x24 shows rows 1-24, as the program writes nothing on row 25; should it
// ever, the notice asks for the row until the row is blank again.
TEST_F(TerminalScreenTest, TwentyFourRowsShowTheProgramUntilRow25IsUsed) {
    start();
    screen->setTerminalSize(80, 24);
    TextConsole::setTextMode80x25();
    TextConsole::setTextColour(15);
    TextConsole::clearScreen();
    TextConsole::moveCursor(1, 24);
    TextConsole::writeText("row 24");
    VideoBios::setCursorShape(0x2000);
    EXPECT_FALSE(screen->tooSmall());
    VtermScreen terminal(24, 80);
    terminal.feed(take());
    EXPECT_EQ(rowText(terminal, 23), "row 24");
    EXPECT_EQ(terminal.cursorRow(), 23) << "nothing went past row 24, so nothing scrolled";

    TextConsole::moveCursor(1, 25);
    TextConsole::writeText("on 25");
    EXPECT_TRUE(screen->tooSmall());
    terminal.feed(take());
    EXPECT_EQ(rowText(terminal, 0, 80, true), "Please make the terminal at least 80x25 (it is 80x24).");

    TextConsole::moveCursor(1, 25);
    TextConsole::writeText("     ");
    EXPECT_FALSE(screen->tooSmall());
    terminal.feed(take());
    EXPECT_EQ(rowText(terminal, 0), "");
    EXPECT_EQ(rowText(terminal, 23), "row 24");
}

TEST_F(TerminalScreenTest, LeaveInFullScreenGoesBelowRow24WhereverTheProgramLeftTheCursor) {
    start();
    TextConsole::setTextMode80x25();
    VideoBios::setCursorShape(0x3030);
    TextConsole::moveCursor(75, 18);
    VtermScreen terminal;
    terminal.feed(take());
    EXPECT_FALSE(terminal.cursorVisible());
    screen->leave(sent);
    const std::string bytes = take();
    terminal.feed(bytes);
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.cursorColumn(), 0) << "the shell's prompt starts below the screen";
    EXPECT_EQ(terminal.cursorRow(), 24);
    EXPECT_NE(bytes.find("\x1b[0m"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "the last screen must stay";
}

}  // namespace
