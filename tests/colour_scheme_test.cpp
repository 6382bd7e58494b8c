// Stepping and folding the five colours, and comparing schemes.
#include <gtest/gtest.h>

#include "colours/colour_scheme.h"
#include "tests/support/scheme_printer.h"

namespace {

TEST(ColourScheme, EqualOnlyWhenAllFiveFieldsAre) {
    const ColourScheme::Scheme base{3, 4, 5, 6, 7};
    EXPECT_TRUE(base == (ColourScheme::Scheme{3, 4, 5, 6, 7}));
    EXPECT_FALSE(base != (ColourScheme::Scheme{3, 4, 5, 6, 7}));
    const ColourScheme::Scheme oneDiffers[] = {
        {0, 4, 5, 6, 7}, {3, 0, 5, 6, 7}, {3, 4, 0, 6, 7}, {3, 4, 5, 0, 7}, {3, 4, 5, 6, 0}, {3, 4, 5, 6, 255},
    };
    for (const ColourScheme::Scheme& other : oneDiffers) {
        EXPECT_FALSE(base == other) << ::testing::PrintToString(other);
        EXPECT_TRUE(base != other) << ::testing::PrintToString(other);
    }
}

TEST(ColourScheme, DefaultsFromAnyValues) {
    ColourScheme::scheme = ColourScheme::Scheme{200, 16, 255, 31, 99};
    ColourScheme::loadDefaults();
    EXPECT_EQ(ColourScheme::scheme, (ColourScheme::Scheme{0, 7, 1, 7, 15}));
}

// One key press: a step, then the fold of all five fields.
void press(uint8_t& field) {
    ColourScheme::increment(field);
    ColourScheme::wrap();
}

TEST(ColourScheme, SixteenStepsComeBackAndTouchNothingElse) {
    for (int start = 0; start < 16; ++start) {
        ColourScheme::scheme = ColourScheme::Scheme{3, 4, 5, 6, static_cast<uint8_t>(start)};
        for (int i = 1; i <= 16; ++i) {
            press(ColourScheme::scheme.highlight);
            EXPECT_EQ(ColourScheme::scheme, (ColourScheme::Scheme{3, 4, 5, 6, static_cast<uint8_t>((start + i) % 16)}))
                << "from " << start << ", step " << i;
        }
    }
}

TEST(ColourScheme, ValuesFromTheFileAboveFifteen) {
    ColourScheme::scheme = ColourScheme::Scheme{200, 0, 0, 0, 0};
    for (int i = 0; i < 55; ++i)
        press(ColourScheme::scheme.mainBackground);
    EXPECT_EQ(ColourScheme::scheme.mainBackground, 255);
    press(ColourScheme::scheme.mainBackground);
    EXPECT_EQ(ColourScheme::scheme.mainBackground, 0);

    // 16 folds on any other key, but its own letter takes it to 17.
    ColourScheme::scheme = ColourScheme::Scheme{16, 16, 16, 16, 16};
    press(ColourScheme::scheme.mainForeground);
    EXPECT_EQ(ColourScheme::scheme, (ColourScheme::Scheme{0, 17, 0, 0, 0}));

    ColourScheme::scheme = ColourScheme::Scheme{17, 15, 255, 32, 8};
    ColourScheme::wrap();
    EXPECT_EQ(ColourScheme::scheme, (ColourScheme::Scheme{17, 15, 255, 32, 8}));
}

}  // namespace
