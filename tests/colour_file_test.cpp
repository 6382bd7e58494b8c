// SPDX-License-Identifier: MIT
// The colour file's line reader, number parser and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "platform/platform.h"
#include "platform/memory/files.h"
#include "platform/posix/files.h"
#include "tests/support/scenario.h"
#include "tests/support/scheme_printer.h"

namespace {

std::vector<std::string> readLines(const std::string& bytes, int count, uint16_t chunk = 128) {
    ColourFile::initialise(Memory::fileServices(bytes, chunk));
    ColourFile::LineReader reader;
    ColourFile::openLineReader(reader, 0);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        ColourFile::TextLine line;
        ColourFile::readTextLine(reader, line);
        lines.emplace_back(line.text, line.length);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(ReadTextLine, LineEndsAndEndOfContent) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF ends a line", "ab\r\ncd\r\n", {"ab", "cd", ""}},
        {"CR alone ends a line", "ab\rcd\r", {"ab", "cd", ""}},
        {"LF alone is part of the line", "ab\ncd\r\nef", {"ab\ncd", "ef", ""}},
        {"CR CR LF: one empty line between", "a\r\r\nb", {"a", "", "b"}},
        {"only one LF goes with the CR", "a\r\n\nb\r\n", {"a", "\nb", ""}},
        {"last line needs no end", "a\r\n12", {"a", "12", ""}},
        {"Ctrl-Z ends everything", "a\x1A" "b\r\nc\r\n", {"a", "", ""}},
        {"Ctrl-Z at a line start", "a\r\n\x1A\r\nc", {"a", "", ""}},
        {"NUL and 0xFF are characters", std::string("a\0\xFF", 3) + "\r\n", {std::string("a\0\xFF", 3), ""}},
        {"empty file", "", {"", ""}},
    };
    for (const Case& c : cases)
        for (uint16_t chunk : {1, 2, 128})
            EXPECT_EQ(readLines(c.bytes, static_cast<int>(c.lines.size()), chunk), c.lines)
                << c.what << " (chunks of " << chunk << ")";
}

TEST(ReadTextLine, LongLinesAreCutAndKeepTheLinesAfterThem) {
    const std::string longLine(300, 'x');
    const Lines lines = readLines(longLine + "\r\n7\r\n", 2);
    EXPECT_EQ(lines[0], std::string(255, 'x'));
    EXPECT_EQ(lines[1], "7");
    // Exactly 255 characters: the CR right after them still ends that line.
    EXPECT_EQ(readLines(std::string(255, 'y') + "\r\nz", 2), (Lines{std::string(255, 'y'), "z"}));
    // A Ctrl-Z in the dropped rest still ends the content.
    EXPECT_EQ(readLines(std::string(260, 'y') + "\x1A\r\nz", 2), (Lines{std::string(255, 'y'), ""}));
}

TEST(ParseInteger, ValueLines) {
    struct Case {
        std::string text;
        bool valid;
        int32_t value;
    } cases[] = {
        {"7", true, 7},
        {"  12", true, 12},
        {"007", true, 7},
        {"+3", true, 3},
        {"-1", true, -1},
        {"256", true, 256},
        {"300", true, 300},
        {"$0E", true, 14},
        {"$ff", true, 255},
        {"-$10", true, -16},
        {"+$1F", true, 31},
        {"$FFFFFFFF", true, -1},
        {"$000000000001", true, 1},
        {"2147483647", true, 2147483647},
        {"-2147483647", true, -2147483647},
        {"0000000000002147483647", true, 2147483647},
        {"$80000000", true, INT32_MIN},
        {"-$80000000", true, INT32_MIN},
        {"7 ", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"\t7", false, 0},
        {"0x10", false, 0},
        {"$", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"- 7", false, 0},
        {"$-1", false, 0},
        {"2147483648", false, 0},
        {"-2147483648", false, 0},
        {"4294967296", false, 0},
        {"99999999999", false, 0},
        {"$100000000", false, 0},
        {"$G", false, 0},
        {"1a", false, 0},
        {std::string("7\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        ColourFile::TextLine line;
        line.length = static_cast<uint8_t>(c.text.size());
        std::memcpy(line.text, c.text.data(), c.text.size());
        int32_t value = 12345;
        const bool valid = ColourFile::parseInteger(line, value);
        EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
        if (c.valid && valid) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ParseInteger, TwoHundredFiftyFiveSpacesThenADigitIsInvalid) {
    // The reader keeps only 255 characters, so the digit never arrives.
    const Lines lines = readLines(std::string(255, ' ') + "7", 1);
    ColourFile::TextLine line;
    line.length = static_cast<uint8_t>(lines[0].size());
    std::memcpy(line.text, lines[0].data(), lines[0].size());
    int32_t value;
    EXPECT_FALSE(ColourFile::parseInteger(line, value));
}

std::string formatted() {
    uint8_t bytes[ColourFile::longestColourFile];
    const uint16_t length = ColourFile::formatColourFile(bytes);
    return std::string(reinterpret_cast<char*>(bytes), length);
}

TEST(ColourFileWriter, ExactBytes) {
    Colours::loadDefaultColours();
    const std::string defaults = formatted();
    EXPECT_EQ(defaults,
              "BRASS PELICAN colour configuration file.\r\n"
              "Main background:\r\n0\r\n"
              "Main foreground:\r\n7\r\n"
              "Status bar background:\r\n1\r\n"
              "Status bar foreground:\r\n7\r\n"
              "Hilighted text:\r\n15\r\n");
    EXPECT_EQ(defaults.size(), 159u);
    Colours::colourScheme = Colours::ColourScheme{0, 1, 2, 3, 4};
    EXPECT_EQ(formatted().size(), 158u);
    Colours::colourScheme = Colours::ColourScheme{255, 100, 200, 199, 128};
    EXPECT_EQ(formatted().size(), 168u);
}

// Every value in every field survives a save and a load through real files.
TEST(ColourFileWriter, RoundTripOfEveryValue) {
    const Scenarios::TemporaryWorkingDirectory directory;
    ColourFile::initialise(Posix::fileServices());
    for (int value = 0; value < 256; ++value) {
        const uint8_t v = static_cast<uint8_t>(value);
        const Colours::ColourScheme saved{v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2),
                                 static_cast<uint8_t>(v + 3), static_cast<uint8_t>(v + 4)};
        Colours::colourScheme = saved;
        ASSERT_TRUE(ColourFile::saveColourFile()) << "value " << value;
        Colours::colourScheme = Colours::ColourScheme{9, 9, 9, 9, 9};
        ColourFile::loadColourFile();
        EXPECT_EQ(Colours::colourScheme, saved) << "value " << value;
    }
}

}  // namespace
