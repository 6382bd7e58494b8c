// Stepping and folding the five colours.
#include <gtest/gtest.h>

#include "colours/colour_scheme.h"

namespace {

TEST(ColourScheme, DefaultsFromAnyValues) {
    colourScheme = ColourScheme{200, 16, 255, 31, 99};
    loadDefaultColours();
    EXPECT_EQ(colourScheme.mainBackground, 0);
    EXPECT_EQ(colourScheme.mainForeground, 7);
    EXPECT_EQ(colourScheme.statusBackground, 1);
    EXPECT_EQ(colourScheme.statusForeground, 7);
    EXPECT_EQ(colourScheme.highlight, 15);
}

// One key press: a step, then the fold of all five fields.
void press(uint8_t& field) {
    incrementColour(field);
    wrapColours();
}

TEST(ColourScheme, SixteenStepsComeBackAndTouchNothingElse) {
    for (int start = 0; start < 16; ++start) {
        colourScheme = ColourScheme{3, 4, 5, 6, static_cast<uint8_t>(start)};
        for (int i = 1; i <= 16; ++i) {
            press(colourScheme.highlight);
            EXPECT_EQ(colourScheme.highlight, (start + i) % 16);
        }
        EXPECT_EQ(colourScheme.mainBackground, 3);
        EXPECT_EQ(colourScheme.mainForeground, 4);
        EXPECT_EQ(colourScheme.statusBackground, 5);
        EXPECT_EQ(colourScheme.statusForeground, 6);
    }
}

TEST(ColourScheme, ValuesFromTheFileAboveFifteen) {
    colourScheme = ColourScheme{200, 0, 0, 0, 0};
    for (int i = 0; i < 55; ++i)
        press(colourScheme.mainBackground);
    EXPECT_EQ(colourScheme.mainBackground, 255);
    press(colourScheme.mainBackground);
    EXPECT_EQ(colourScheme.mainBackground, 0);

    // 16 folds on any other key, but its own letter takes it to 17.
    colourScheme = ColourScheme{16, 16, 16, 16, 16};
    press(colourScheme.mainForeground);
    EXPECT_EQ(colourScheme.mainForeground, 17);
    EXPECT_EQ(colourScheme.mainBackground, 0);
    EXPECT_EQ(colourScheme.statusBackground, 0);
    EXPECT_EQ(colourScheme.statusForeground, 0);
    EXPECT_EQ(colourScheme.highlight, 0);

    colourScheme = ColourScheme{17, 15, 255, 32, 8};
    wrapColours();
    EXPECT_EQ(colourScheme.mainBackground, 17);
    EXPECT_EQ(colourScheme.mainForeground, 15);
    EXPECT_EQ(colourScheme.statusBackground, 255);
    EXPECT_EQ(colourScheme.statusForeground, 32);
    EXPECT_EQ(colourScheme.highlight, 8);
}

}  // namespace
