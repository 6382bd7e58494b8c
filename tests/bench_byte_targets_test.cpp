// SPDX-License-Identifier: MIT
// The byte targets of the terminal screen, on the benchmark's key scripts,
// against ncurses drawing the same frames in the same colours with one
// refresh per key: a key that changes nothing sends nothing, each key
// within its share of ncurses' bytes in the mode the program takes for
// xterm-256color, never more than ncurses in 16 colours or in 24 bits.
// Figures count only when the bytes are right, so both ours and ncurses'
// are first played into a terminal emulator and must show the frame the
// program drew.
#include <gtest/gtest.h>

#include <string>

#include "bench/byte_counts.h"
#include "bench/key_scripts.h"
#include "tests/support/erase_check.h"
#include "tests/support/vterm_screen.h"

namespace {

using ScreenEncoding::ColourMode;

// The first cell where the terminal, after `stream`, differs from the
// picture, or "" when none does. A blank shows only its background.
std::string firstDifference(const std::string& stream, const BenchConsole::Picture& picture) {
    VtermScreen terminal;
    terminal.feed(stream);
    for (int row = 0; row < ScreenEncoding::rows; ++row)
        for (int column = 0; column < ScreenEncoding::columns; ++column) {
            const Cell& want = picture.cells[row][column];
            const VtermScreen::Cell seen = terminal.cell(row, column);
            if (!seen.problem.empty() || !Cell{seen.character, seen.attribute}.looksLike(want))
                return "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1) + seen.problem;
        }
    return "";
}

struct Mode {
    const char* name;
    ColourMode colours;
};

class ByteTargets : public testing::TestWithParam<size_t> {};

TEST_P(ByteTargets, DrawsTheFrameWithinTheTargets) {
    const KeyScripts::Script& script = KeyScripts::all[GetParam()];
    const Mode modes[] = {{"256 colours", ColourMode::Indexed256},
                          {"16 colours", ColourMode::Sixteen},
                          {"24-bit", ColourMode::TrueColour}};
    uint64_t ncurses256 = 0;
    for (const Mode& mode : modes) {
        const ByteCounts::Counts counts = ByteCounts::measure(script, ByteCounts::defaultStyle(mode.colours));
        if (mode.colours != ColourMode::TrueColour) {
            ASSERT_TRUE(counts.ncursesRan) << mode.name << ": ncurses could not set up its screen on xterm-256color";
        }
        ASSERT_GT(counts.naive, 0u) << "the script ended before its keys were measured";
        EXPECT_EQ(firstDifference(counts.oursStream, counts.picture), "") << "ours, " << mode.name;
        if (mode.colours != ColourMode::TrueColour) {
            EXPECT_EQ(firstDifference(counts.ncursesStream, counts.picture), "") << "ncurses, " << mode.name;
        }
        EXPECT_LE(counts.oursFrames, counts.keys) << mode.name << ": more than one write per key";
        if (script.target == 0) {
            EXPECT_EQ(counts.ours, 0u) << mode.name << ": a key that changes nothing must send nothing";
            continue;
        }
        EXPECT_GT(counts.ours, 0u) << "every key of this script changes the screen";
        EXPECT_LT(counts.ours * 10, counts.naive) << mode.name;
        switch (mode.colours) {
        case ColourMode::Indexed256:
            ncurses256 = counts.ncurses;
            EXPECT_LE(static_cast<double>(counts.ours), script.target * static_cast<double>(counts.ncurses))
                << "ours " << counts.ours << ", ncurses " << counts.ncurses;
            break;
        case ColourMode::Sixteen:
            EXPECT_LE(counts.ours, counts.ncurses);
            break;
        case ColourMode::TrueColour:
            EXPECT_LE(counts.ours, ncurses256) << "24-bit against ncurses in 256 colours";
            break;
        }
    }
}

// Without bce (GNU screen): no target, but the stream must draw the frame
// with no erase in colour, and a key that changes nothing sends nothing.
TEST_P(ByteTargets, WithoutBceDrawsTheFrameWithoutAnEraseInColour) {
    const KeyScripts::Script& script = KeyScripts::all[GetParam()];
    ScreenEncoding::Style style = ByteCounts::defaultStyle();
    style.backColourErase = false;
    const ByteCounts::Counts counts = ByteCounts::measure(script, style, "screen-256color");
    ASSERT_GT(counts.naive, 0u) << "the script ended before its keys were measured";
    EXPECT_EQ(firstDifference(counts.oursStream, counts.picture), "");
    EXPECT_EQ(EraseCheck::erasesInColour(counts.oursStream, false, false), "");
    if (script.target == 0) {
        EXPECT_EQ(counts.ours, 0u) << "a key that changes nothing must send nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ByteTargets, testing::Range<size_t>(0, KeyScripts::count),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(KeyScripts::all[info.param].id);
                         });

}  // namespace
