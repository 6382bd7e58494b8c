// SPDX-License-Identifier: MIT
// Stepping and folding the five colours, and comparing schemes.
#include <gtest/gtest.h>

#include "colours/colour_scheme.h"
#include "tests/support/scheme_printer.h"

namespace {

// Checks that equality takes in each of the five colour fields, that loading the defaults replaces
// any values, and that a stepped colour comes round from 15 to 0. The tests after the first share
// one global scheme, so each fills all five fields before acting and none depends on the order
// they run in. A key press is two calls, a step of one field and then a fold of all five, so it
// can change fields other than its own.
TEST(ColourScheme, EqualOnlyWhenAllFiveFieldsAre) {
    const Colours::ColourScheme base{3, 4, 5, 6, 7};
    EXPECT_TRUE(base == (Colours::ColourScheme{3, 4, 5, 6, 7}));
    EXPECT_FALSE(base != (Colours::ColourScheme{3, 4, 5, 6, 7}));
    const Colours::ColourScheme oneDiffers[] = {
        {0, 4, 5, 6, 7}, {3, 0, 5, 6, 7}, {3, 4, 0, 6, 7}, {3, 4, 5, 0, 7}, {3, 4, 5, 6, 0}, {3, 4, 5, 6, 255},
    };
    for (const Colours::ColourScheme& other : oneDiffers) {
        EXPECT_FALSE(base == other) << ::testing::PrintToString(other);
        EXPECT_TRUE(base != other) << ::testing::PrintToString(other);
    }
}

TEST(ColourScheme, DefaultsFromAnyValues) {
    Colours::colourScheme = Colours::ColourScheme{200, 16, 255, 31, 99};
    Colours::loadDefaultColours();
    EXPECT_EQ(Colours::colourScheme, (Colours::ColourScheme{0, 7, 1, 7, 15}));
}

// One key press: a step, then the fold of all five fields.
void press(uint8_t& field) {
    Colours::incrementColour(field);
    Colours::wrapColours();
}

TEST(ColourScheme, SixteenStepsComeBackAndTouchNothingElse) {
    for (int start = 0; start < 16; ++start) {
        Colours::colourScheme = Colours::ColourScheme{3, 4, 5, 6, static_cast<uint8_t>(start)};
        // Starting from 14, steps 1, 2 and 3 must give 15, 0 and 1.
        for (int i = 1; i <= 16; ++i) {
            press(Colours::colourScheme.highlight);
            EXPECT_EQ(Colours::colourScheme, (Colours::ColourScheme{3, 4, 5, 6, static_cast<uint8_t>((start + i) % 16)}))
                << "from " << start << ", step " << i;
        }
    }
}

TEST(ColourScheme, ValuesFromTheFileAboveFifteen) {
    Colours::colourScheme = Colours::ColourScheme{200, 0, 0, 0, 0};
    for (int i = 0; i < 55; ++i)
        press(Colours::colourScheme.mainBackground);
    // 200 plus 55 steps is 255, the most a byte holds; the next step overflows to 0.
    EXPECT_EQ(Colours::colourScheme.mainBackground, 255);
    press(Colours::colourScheme.mainBackground);
    EXPECT_EQ(Colours::colourScheme.mainBackground, 0);

    // 16 folds on any other key, but its own letter takes it to 17.
    Colours::colourScheme = Colours::ColourScheme{16, 16, 16, 16, 16};
    press(Colours::colourScheme.mainForeground);
    EXPECT_EQ(Colours::colourScheme, (Colours::ColourScheme{0, 17, 0, 0, 0}));

    // The fold takes exactly 16 to 0, so 17, 32 and 255 stay as they are.
    Colours::colourScheme = Colours::ColourScheme{17, 15, 255, 32, 8};
    Colours::wrapColours();
    EXPECT_EQ(Colours::colourScheme, (Colours::ColourScheme{17, 15, 255, 32, 8}));
}

}  // namespace
