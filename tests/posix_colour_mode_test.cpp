// SPDX-License-Identifier: MIT
// Which colours the terminal is sent, from its terminfo colours and the
// environment that tells what stands between the program and the screen.
// (tmux, which sets TMUX, needs no rule: configured for it, it passes 24-bit
// colours on, and otherwise maps them to its own terminal's palette.)
#include <gtest/gtest.h>

#include "platform/posix/terminfo.h"

namespace {

using ScreenEncoding::ColourMode;

struct Case {
    int terminfoColours;     // -1: none known
    const char* colorTerm;   // nullptr: not set
    const char* sty;         // GNU screen's session
    ColourMode expected;
};

TEST(ColourModeTest, FollowsColortermUnlessGnuScreenIsBetweenThenTerminfo) {
    const Case cases[] = {
        // A plain terminal: COLORTERM first, then terminfo.
        {256, "truecolor", nullptr, ColourMode::TrueColour},
        {256, "24bit", nullptr, ColourMode::TrueColour},
        {8, "TrueColor", nullptr, ColourMode::TrueColour},
        {-1, "truecolor", nullptr, ColourMode::TrueColour},
        {256, nullptr, nullptr, ColourMode::Indexed256},
        {256, "", nullptr, ColourMode::Indexed256},
        {256, "yes", nullptr, ColourMode::Indexed256},
        {88, nullptr, nullptr, ColourMode::Sixteen},
        {16, nullptr, nullptr, ColourMode::Sixteen},
        {8, nullptr, nullptr, ColourMode::Sixteen},
        {-1, nullptr, nullptr, ColourMode::Sixteen},
        {16777216, nullptr, nullptr, ColourMode::Indexed256},
        // GNU screen passes COLORTERM on but drops 24-bit colours.
        {256, "truecolor", "1234.pts-0.host", ColourMode::Indexed256},
        {8, "truecolor", "1234.pts-0.host", ColourMode::Sixteen},
        {256, "truecolor", "", ColourMode::TrueColour},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Terminfo::colourMode(c.terminfoColours, c.colorTerm, c.sty), c.expected)
            << "colours " << c.terminfoColours << ", COLORTERM " << (c.colorTerm ? c.colorTerm : "unset") << ", STY "
            << (c.sty ? c.sty : "unset");
    }
}

}  // namespace
