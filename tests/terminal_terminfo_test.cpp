// What the terminal build takes from terminfo, against tput's answers on
// the machine's own entries: tput reads them through the same library, so
// any difference is in how the program asks or reads the answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/terminfo.h"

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

Terminfo::Capabilities capabilitiesFor(const std::string& term) {
    Environment setTerm("TERM", term);
    return Terminfo::capabilities(-1);
}

// tput's exit status for one capability of one entry: 0 present, 1 absent,
// 3 (ncurses) or 2 no such entry. Its output, where there is one, in `text`.
int tput(const std::string& term, const char* capability, std::string& text) {
    FILE* pipe = popen(("tput -T '" + term + "' " + capability + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -100;
    text.clear();
    char buffer[256];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -100;
}

// tput's answer in the program's terms: no entry -1, no colours 0.
int tputColours(const std::string& term) {
    std::string text;
    if (tput(term, "colors", text) != 0)
        return -1;
    const int count = std::atoi(text.c_str());
    return count < 0 ? 0 : count;
}

bool tputHasRepeat(const std::string& term) {
    std::string text;
    return tput(term, "rep", text) == 0 && !text.empty();
}

// A flag: tput answers 0 where the entry has it. Where there is no entry
// at all the program takes bce as there, as it takes the colours.
bool tputHasFlagOrNoEntry(const std::string& term, const char* flag) {
    std::string text;
    const int status = tput(term, flag, text);
    return status == 0 || status >= 2;
}

TEST(TerminfoTest, AgreesWithTputOnTheMachinesEntries) {
    Environment home("HOME", "/nonexistent"), only("TERMINFO", std::nullopt), dirs("TERMINFO_DIRS", std::nullopt);
    ASSERT_EQ(tputColours("xterm-256color"), 256) << "tput and the xterm-256color entry are needed here";
    ASSERT_TRUE(tputHasRepeat("xterm-256color"));
    ASSERT_FALSE(tputHasRepeat("vt100"));
    ASSERT_TRUE(tputHasFlagOrNoEntry("xterm-256color", "bce"));
    ASSERT_FALSE(tputHasFlagOrNoEntry("screen", "bce")) << "GNU screen's entry has no bce";
    for (const char* term : {"xterm-256color", "xterm", "vt100", "linux", "dumb", "screen", "screen-256color",
                             "ansi", "tmux-256color", "xterm-direct", "no-such-terminal"}) {
        const Terminfo::Capabilities found = capabilitiesFor(term);
        EXPECT_EQ(found.colours, tputColours(term)) << term;
        EXPECT_EQ(found.repeat, tputHasRepeat(term)) << term;
        EXPECT_EQ(found.backColourErase, tputHasFlagOrNoEntry(term, "bce")) << term;
    }
}

TEST(TerminfoTest, NoTermOrAnEmptyOneNamesNoEntry) {
    Environment home("HOME", "/nonexistent");
    EXPECT_EQ(capabilitiesFor("").colours, -1);
    Environment noTerm("TERM", std::nullopt);
    EXPECT_EQ(Terminfo::capabilities(-1).colours, -1);
}

}  // namespace
