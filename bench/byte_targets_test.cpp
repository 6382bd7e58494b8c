// The byte targets of the terminal screen, on the benchmark's key scripts:
// a key that changes nothing sends nothing, and no script costs more than
// ncurses or a tenth of a full redraw. Figures count only when the bytes
// are right, so both ours and ncurses' are first played into a terminal
// emulator and must show the picture the program drew.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <string>

#include "bench/byte_counts.h"
#include "bench/key_scripts.h"
#include "platform/posix/cp437.h"

namespace {

int ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// The first cell where the terminal, after `stream`, differs from the
// picture, or "" when none does. Foreground and blink of blanks do not show
// and are not compared.
std::string firstDifference(const std::string& stream, const BenchConsole::Picture& picture) {
    VTerm* terminal = vterm_new(ScreenEncoding::rows, ScreenEncoding::columns);
    vterm_set_utf8(terminal, 1);
    VTermScreen* screen = vterm_obtain_screen(terminal);
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal, stream.data(), stream.size());
    std::string difference;
    for (int row = 0; row < ScreenEncoding::rows && difference.empty(); ++row)
        for (int column = 0; column < ScreenEncoding::columns && difference.empty(); ++column) {
            const ScreenEncoding::Cell& want = picture.cells[row][column];
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
            const int foreground = want.attribute & 0x0F, background = (want.attribute >> 4) & 0x07;
            const bool blank = want.character == ' ';
            const bool same = shown == Cp437::toUnicode[want.character] && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                              cell.bg.indexed.idx == ansi(background) &&
                              (blank || (VTERM_COLOR_IS_INDEXED(&cell.fg) &&
                                         cell.fg.indexed.idx == (foreground < 8 ? 0 : 8) + ansi(foreground & 7) &&
                                         cell.attrs.blink == ((want.attribute & 0x80) != 0)));
            if (!same)
                difference = "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1);
        }
    vterm_free(terminal);
    return difference;
}

class ByteTargets : public testing::TestWithParam<size_t> {};

TEST_P(ByteTargets, DrawsThePictureWithinTheTargets) {
    const KeyScripts::Script& script = KeyScripts::all[GetParam()];
    const ByteCounts::Counts counts = ByteCounts::measure(script, ScreenEncoding::ColourMode::Sixteen);
    ASSERT_TRUE(counts.ncursesRan) << "ncurses could not set up an 80x25 screen with 16 colours on xterm-256color";
    ASSERT_GT(counts.naive, 0u) << "the script ended before its keys were measured";
    EXPECT_EQ(firstDifference(counts.oursStream, counts.picture), "") << "ours";
    EXPECT_EQ(firstDifference(counts.ncursesStream, counts.picture), "") << "ncurses";

    if (script.changesNothing)
        EXPECT_EQ(counts.ours, 0u) << "a key that changes nothing must send nothing";
    else
        EXPECT_GT(counts.ours, 0u) << "every key of this script changes the screen";
    EXPECT_LE(counts.ours, counts.ncurses);
    EXPECT_LT(counts.ours * 10, counts.naive);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ByteTargets, testing::Range<size_t>(0, KeyScripts::count),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(KeyScripts::all[info.param].id);
                         });

}  // namespace
