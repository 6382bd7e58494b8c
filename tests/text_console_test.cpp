// SPDX-License-Identifier: MIT
// The console's attribute, write, cursor and key rules, on the in-memory device.
#include <gtest/gtest.h>

#include <csetjmp>

#include "platform/memory/console.h"
#include "screen/text_console.h"
#include "screen/text_console_test_hooks.h"

namespace {

using Memory::state;

std::jmp_buf ended;
int endCode;
void endRun(uint8_t code) {
    endCode = code;
    std::longjmp(ended, 1);
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        Memory::reset();
        TextConsole::initialise(Memory::consoleDevice(), endRun);
        TextConsole::setTextMode80x25();
        TextConsole::textAttribute = 0x0F;
    }
    static std::string row(int r, int from = 1, int count = 80) {
        std::string text;
        for (int c = from; c < from + count; ++c)
            text += static_cast<char>(state().cells[r - 1][c - 1].character);
        return text;
    }
    static void expectCursor(int column, int row) {
        EXPECT_EQ(TextConsole::cursorColumn(), column);
        EXPECT_EQ(TextConsole::cursorRow(), row);
        EXPECT_EQ(state().cursorColumn + 1, column) << "the hardware cursor follows";
        EXPECT_EQ(state().cursorRow + 1, row);
    }
};

TEST_F(Console, AttributeRules) {
    struct Step {
        bool foreground;
        uint8_t colour;
        uint8_t attribute;
    } steps[] = {
        {true, 16, 0x80},   // black, blinking
        {true, 31, 0x8F},   // white, blinking
        {true, 7, 0x07},    // blink off again
        {false, 9, 0x17},   // background 9 looks blue
        {false, 8, 0x07},   // and 8 black
        {false, 255, 0x77}, // only the low three bits count
        {true, 200, 0xF8},  // 200 mod 16 = 8, blinking; background kept
        {false, 4, 0xC8},   // blink kept by a background change
    };
    TextConsole::textAttribute = 0x00;
    for (const Step& s : steps) {
        if (s.foreground)
            TextConsole::setTextColour(s.colour);
        else
            TextConsole::setTextBackground(s.colour);
        EXPECT_EQ(TextConsole::textAttribute, s.attribute) << (s.foreground ? "colour " : "background ")
                                                           << int(s.colour);
    }
}

TEST_F(Console, CharactersTakeTheAttributeOfTheirMoment) {
    TextConsole::setTextColour(14);
    TextConsole::writeText("ab");
    TextConsole::setTextColour(2);
    EXPECT_EQ(state().cells[0][0].attribute, 0x0E);
    EXPECT_EQ(state().cells[0][1].attribute, 0x0E);
    TextConsole::writeText('c');
    EXPECT_EQ(state().cells[0][2].attribute, 0x02);
}

TEST_F(Console, MoveCursorIgnoresPositionsOffTheScreen) {
    TextConsole::moveCursor(10, 5);
    for (auto p : {std::pair<int, int>{0, 5}, {81, 5}, {5, 0}, {5, 26}, {255, 255}})
        TextConsole::moveCursor(static_cast<uint8_t>(p.first), static_cast<uint8_t>(p.second));
    expectCursor(10, 5);
    TextConsole::moveCursor(80, 25);
    expectCursor(80, 25);
}

TEST_F(Console, EightyCharactersWrapToTheNextRow) {
    TextConsole::moveCursor(1, 3);
    TextConsole::writeText(std::string(80, 'x').c_str());
    expectCursor(1, 4);
    EXPECT_EQ(row(3), std::string(80, 'x'));
    TextConsole::writeText("yz");
    EXPECT_EQ(row(4, 1, 3), "yz ");
}

TEST_F(Console, LineBreakOnTheLastRowScrollsInTheCurrentAttribute) {
    TextConsole::moveCursor(1, 1);
    TextConsole::writeText("top");
    TextConsole::moveCursor(1, 2);
    TextConsole::writeText("second");
    TextConsole::moveCursor(5, 25);
    TextConsole::textAttribute = 0x1E;
    TextConsole::writeLine("end");
    expectCursor(1, 25);
    EXPECT_EQ(row(1, 1, 6), "second");
    EXPECT_EQ(row(24, 5, 3), "end");
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(state().cells[24][0].attribute, 0x1E);
    // A wrap off the last cell scrolls too.
    TextConsole::moveCursor(80, 25);
    TextConsole::writeText("!");
    expectCursor(1, 25);
    EXPECT_EQ(row(24, 80, 1), "!");
}

TEST_F(Console, ControlBytes) {
    TextConsole::moveCursor(10, 7);
    TextConsole::writeText("ab\bc");   // back one, erasing nothing, then overwrite
    EXPECT_EQ(row(7, 10, 3), "ac ");
    expectCursor(12, 7);
    TextConsole::writeText("\n");      // down, same column
    expectCursor(12, 8);
    TextConsole::writeText("\r");
    expectCursor(1, 8);
    TextConsole::writeText("\b\b");    // not past column 1
    expectCursor(1, 8);
    const unsigned beeps = state().beeps;
    TextConsole::writeText("\a");
    EXPECT_EQ(state().beeps, beeps + 1);
    expectCursor(1, 8);
    EXPECT_EQ(row(8, 1, 1), " ");
}

TEST_F(Console, Clearing) {
    TextConsole::writeText("hello");
    TextConsole::textAttribute = 0x4F;
    TextConsole::moveCursor(3, 1);
    TextConsole::clearToEndOfLine();
    expectCursor(3, 1);
    EXPECT_EQ(row(1, 1, 5), "he   ");
    EXPECT_EQ(state().cells[0][1].attribute, 0x0F);
    EXPECT_EQ(state().cells[0][2].attribute, 0x4F);
    EXPECT_EQ(state().cells[0][79].attribute, 0x4F);
    EXPECT_EQ(state().cells[1][0].attribute, 0x07) << "the next row is not touched";
    TextConsole::textAttribute = 0x21;
    TextConsole::moveCursor(40, 20);
    TextConsole::clearScreen();
    expectCursor(1, 1);
    for (auto& r : state().cells)
        for (auto& cell : r)
            ASSERT_TRUE(cell.character == ' ' && cell.attribute == 0x21);
}

TEST_F(Console, ExtendedKeyGivesZeroThenItsScanCodeWithoutWaiting) {
    Memory::pushKey(59 << 8);   // F1
    Memory::pushKey('q');
    EXPECT_EQ(TextConsole::readKey(), 0);
    const unsigned before = state().nextKey;
    EXPECT_EQ(TextConsole::readKey(), 59);
    EXPECT_EQ(state().nextKey, before) << "the scan code needs no key press";
    EXPECT_EQ(TextConsole::readKey(), 'q');
}

TEST_F(Console, CtrlBreakEndsAtTheNextWriteWithCaretC) {
    TextConsole::moveCursor(5, 25);
    TextConsole::textAttribute = 0x3E;
    state().breakFlag = true;
    Memory::pushKey('x');
    if (setjmp(ended) == 0) {
        TextConsole::writeText("ab");
        FAIL() << "the write returned";
    }
    EXPECT_EQ(endCode, 255);
    EXPECT_EQ(row(24, 5, 4), "ab^C") << "the row scrolled up under the line break";
    EXPECT_EQ(state().cells[23][7].attribute, 0x3E);
    EXPECT_EQ(state().cursorColumn, 0);
    EXPECT_EQ(state().cursorRow, 24);
    EXPECT_EQ(state().nextKey, state().keyCount) << "the keyboard buffer was emptied";
}

TEST_F(Console, StartKeepsTheScreenAndTakesTheAttributeUnderTheCursor) {
    struct Case {
        uint8_t mode;
        bool switched;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {7, false}, {4, true}, {0x13, true}};
    for (const Case& c : cases) {
        Memory::reset();
        state().mode = c.mode;
        state().cells[9][4] = {'Q', 0x9C};   // blinking light red on blue
        state().cursorColumn = 4;
        state().cursorRow = 9;
        TextConsole::initialise(Memory::consoleDevice(), endRun);
        EXPECT_EQ(state().mode, c.switched ? 3 : c.mode) << "mode " << int(c.mode);
        EXPECT_EQ(state().cells[9][4].character, c.switched ? ' ' : 'Q') << "mode " << int(c.mode);
        EXPECT_EQ(TextConsole::textAttribute, c.switched ? 0x07 : 0x1C) << "mode " << int(c.mode);
        TextConsole::textAttribute = 0x4E;
        TextConsole::setTextMode80x25();
        EXPECT_EQ(TextConsole::textAttribute, c.switched ? 0x07 : 0x1C) << "the mode switch restores it";
    }
}

}  // namespace
