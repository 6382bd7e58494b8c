// The colours of a terminfo entry, read from the compiled entry: against
// tput on the machine's own entries, and on entries written here byte by
// byte for the corners of the format and of the search.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/terminfo_colours.h"

namespace {

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class Environment {
public:
    Environment(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

int coloursFor(const std::string& term) {
    Environment setTerm("TERM", term);
    return Terminfo::colours(-1);
}

// tput's answer, in our terms: no entry -1, no colours 0.
int tputColours(const std::string& term) {
    FILE* pipe = popen(("tput -T '" + term + "' colors 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -100;
    int count = -100;
    const bool read = std::fscanf(pipe, "%d", &count) == 1;
    const int status = pclose(pipe);
    if (!read || status != 0)
        return -1;
    return count < 0 ? 0 : count;
}

TEST(TerminfoTest, AgreesWithTputOnTheMachinesEntries) {
    Environment home("HOME", "/nonexistent"), only("TERMINFO", std::nullopt), dirs("TERMINFO_DIRS", std::nullopt);
    ASSERT_EQ(tputColours("xterm-256color"), 256) << "tput and the xterm-256color entry are needed here";
    // xterm-direct, where there, is in the format with 32-bit numbers.
    for (const char* term : {"xterm-256color", "xterm", "vt100", "linux", "dumb", "screen", "ansi",
                             "tmux-256color", "xterm-direct", "no-such-terminal"})
        EXPECT_EQ(coloursFor(term), tputColours(term)) << term;
}

// A compiled entry: the header, the names, the booleans, the numbers (16
// or 32 bits wide by the magic number), no strings.
std::string entry(unsigned magic, const std::string& names, size_t booleans, const std::vector<int32_t>& numbers) {
    std::string bytes;
    const auto word = [&bytes](unsigned value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8 & 0xFF);
    };
    word(magic);
    word(static_cast<unsigned>(names.size() + 1));
    word(static_cast<unsigned>(booleans));
    word(static_cast<unsigned>(numbers.size()));
    word(0);
    word(0);
    bytes += names;
    bytes += '\0';
    bytes.append(booleans, '\1');
    if (bytes.size() % 2)
        bytes += '\0';
    for (const int32_t number : numbers) {
        word(static_cast<uint32_t>(number) & 0xFFFF);
        if (magic == 01036)
            word(static_cast<uint32_t>(number) >> 16);
    }
    return bytes;
}

// Thirteen numbers before colours: the value at index 13.
std::vector<int32_t> withColours(int32_t colours) {
    std::vector<int32_t> numbers(13, 80);
    numbers.push_back(colours);
    numbers.push_back(64);   // pairs, after it
    return numbers;
}

class TerminfoFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/terminfo-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + directory + "'").c_str()); }

    void write(const std::string& subdirectory, const std::string& name, const std::string& bytes) {
        const std::string folder = directory + "/" + subdirectory;
        mkdir(folder.c_str(), 0755);
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }

    std::string directory;
};

TEST_F(TerminfoFilesTest, ReadsTheColoursOfEachFormAndCorner) {
    struct Case {
        const char* what;
        std::string bytes;
        int colours;
    };
    std::string truncated = entry(0432, "t|truncated", 2, withColours(8));
    truncated.resize(truncated.size() - 6);
    std::string badMagic = entry(0432, "m|bad magic", 2, withColours(8));
    badMagic[0] = 0x1B;
    const Case cases[] = {
        {"16-bit numbers", entry(0432, "a|sixteen bits", 3, withColours(8)), 8},
        // Names and booleans of odd length: a pad byte before the numbers.
        {"odd length before the numbers", entry(0432, "ab|odd", 2, withColours(16)), 16},
        {"32-bit numbers", entry(01036, "b|direct", 4, withColours(0x1000000)), 0x1000000},
        {"colours absent", entry(0432, "c|absent", 2, withColours(-1)), 0},
        {"colours cancelled", entry(0432, "d|cancelled", 2, withColours(-2)), 0},
        {"fewer numbers than colours' place", entry(0432, "e|short", 2, std::vector<int32_t>(13, 80)), 0},
        {"numbers past the end of the file", truncated, -1},
        {"not an entry", badMagic, -1},
        {"empty file", "", -1},
    };
    Environment only("TERMINFO", directory);
    for (const Case& c : cases) {
        write("x", "x-test", c.bytes);
        EXPECT_EQ(coloursFor("x-test"), c.colours) << c.what;
    }
}

TEST_F(TerminfoFilesTest, SearchesWhereNcursesSearches) {
    Environment home("HOME", directory + "/home"), only("TERMINFO", std::nullopt),
        dirs("TERMINFO_DIRS", std::nullopt);
    ASSERT_EQ(mkdir((directory + "/home").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((directory + "/home/.terminfo").c_str(), 0755), 0);
    write("home/.terminfo/p", "pc-own", entry(0432, "pc-own", 0, withColours(88)));
    EXPECT_EQ(coloursFor("pc-own"), 88) << "~/.terminfo";
    // macOS files its entries under the first letter's code in hex.
    write("home/.terminfo/70", "pc-hex", entry(0432, "pc-hex", 0, withColours(52)));
    EXPECT_EQ(coloursFor("pc-hex"), 52) << "hex directory";

    {
        Environment list("TERMINFO_DIRS", "/nonexistent:" + directory + "/list");
        ASSERT_EQ(mkdir((directory + "/list").c_str(), 0755), 0);
        write("list/q", "q-listed", entry(0432, "q-listed", 0, withColours(24)));
        EXPECT_EQ(coloursFor("q-listed"), 24) << "TERMINFO_DIRS, second directory";
        EXPECT_EQ(coloursFor("xterm-256color"), 256) << "the system's directories after the list";
    }
    {
        // TERMINFO alone is searched when it is set.
        Environment only("TERMINFO", directory + "/list");
        EXPECT_EQ(coloursFor("q-listed"), 24);
        EXPECT_EQ(coloursFor("pc-own"), -1);
        EXPECT_EQ(coloursFor("xterm-256color"), -1);
    }
    for (const char* term : {"", "../x/pc-own", "."})
        EXPECT_EQ(coloursFor(term), -1) << "TERM '" << term << "'";
    Environment noTerm("TERM", std::nullopt);
    EXPECT_EQ(Terminfo::colours(-1), -1) << "no TERM";
}

}  // namespace
