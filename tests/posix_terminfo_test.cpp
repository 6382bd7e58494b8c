// SPDX-License-Identifier: MIT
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

// A flag: tput answers 0 where the entry has it.
bool tputHasFlag(const std::string& term, const char* flag) {
    std::string text;
    return tput(term, flag, text) == 0;
}

bool tputHasEntry(const std::string& term) {
    std::string text;
    return tput(term, "colors", text) <= 1;
}

std::string described(const Terminfo::Capabilities& found) {
    return "colours " + std::to_string(found.colours) + (found.repeat ? ", rep" : "") +
           (found.backColourErase ? ", bce" : "");
}

TEST(TerminfoTest, AgreesWithTputOnTheMachinesEntries) {
    Environment home("HOME", "/nonexistent"), only("TERMINFO", std::nullopt), dirs("TERMINFO_DIRS", std::nullopt);
    ASSERT_EQ(tputColours("xterm-256color"), 256) << "tput and the xterm-256color entry are needed here";
    ASSERT_TRUE(tputHasRepeat("xterm-256color"));
    ASSERT_FALSE(tputHasRepeat("vt100"));
    ASSERT_TRUE(tputHasFlag("xterm-256color", "bce"));
    ASSERT_FALSE(tputHasFlag("screen", "bce")) << "GNU screen's entry has no bce";
    for (const char* term : {"xterm-256color", "xterm", "vt100", "linux", "dumb", "screen", "screen-256color",
                             "ansi", "tmux-256color", "xterm-direct"}) {
        if (!tputHasEntry(term)) {
            EXPECT_EQ(described(capabilitiesFor(term)), described(Terminfo::byName(term))) << term << ", no entry";
            continue;
        }
        const Terminfo::Capabilities found = capabilitiesFor(term);
        EXPECT_EQ(found.colours, tputColours(term)) << term;
        EXPECT_EQ(found.repeat, tputHasRepeat(term)) << term;
        EXPECT_EQ(found.backColourErase, tputHasFlag(term, "bce")) << term;
    }
}

// Where terminfo has no entry, the name decides, as it would without any
// database: this machine's database knows none of these names.
TEST(TerminfoTest, ANameWithoutAnEntryIsJudgedByItsFamily) {
    Environment home("HOME", "/nonexistent"), only("TERMINFO", std::nullopt), dirs("TERMINFO_DIRS", std::nullopt);
    const struct {
        const char* term;
        const char* expected;
    } cases[] = {
        {"vt100-pelcfg", "colours 0"},
        {"vt9", "colours 0"},
        {"pelcfg-m", "colours 0"},
        {"pelcfg-mono", "colours 0"},
        {"xterm-pelcfg", "colours 16, bce"},
        {"xterm.pelcfg", "colours 16, bce"},
        {"linux-pelcfg", "colours 16, bce"},
        {"rxvt-pelcfg", "colours 16, bce"},
        {"screen-pelcfg", "colours 16"},
        {"screen.xterm-pelcfg", "colours 16"},
        {"tmux-pelcfg", "colours 16"},
        // Not of a family: a colour terminal without bce.
        {"pelcfg", "colours 16"},
        {"xtermpelcfg", "colours 16"},
        {"vte-pelcfg", "colours 16"},
        {"vt", "colours 16"},
        {"pelcfg-monochrome", "colours 16"},
        {"", "colours 16"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(!*c.term || !tputHasEntry(c.term)) << c.term << " has an entry here";
        EXPECT_EQ(described(capabilitiesFor(c.term)), c.expected) << "TERM=" << c.term;
    }
    Environment noTerm("TERM", std::nullopt);
    EXPECT_EQ(described(Terminfo::capabilities(-1)), "colours 16") << "no TERM";
}

// The families say what terminfo says of the names they cover: colours or
// none, and bce only where the entry has it (none where it has is only
// more bytes). Names of Debian's ncurses-base, which every system has.
TEST(TerminfoTest, TheFamiliesAgreeWithTputOnTheNamesTheyCover) {
    Environment home("HOME", "/nonexistent"), only("TERMINFO", std::nullopt), dirs("TERMINFO_DIRS", std::nullopt);
    for (const char* term : {"dumb", "vt52", "vt100", "vt102", "vt220", "xterm-mono", "rxvt-m", "xterm-r5", "xterm-r6",
                             "rxvt-basic", "xterm-color", "screen", "screen-256color", "screen-bce",
                             "screen-256color-bce", "screen-s", "screen-w", "screen.xterm-256color", "tmux",
                             "tmux-256color", "xterm", "xterm-256color", "xterm-debian", "xterm-vt220", "xterm-xfree86",
                             "linux", "rxvt", "rxvt-unicode", "rxvt-unicode-256color"}) {
        ASSERT_TRUE(tputHasEntry(term)) << term << ": not in this machine's terminfo";
        const Terminfo::Capabilities said = Terminfo::byName(term);
        EXPECT_EQ(said.colours > 0, tputColours(term) >= 8) << term << ": " << described(said);
        if (said.backColourErase) {
            EXPECT_TRUE(tputHasFlag(term, "bce")) << term << ": bce where the entry has none";
        }
    }
}

}  // namespace
