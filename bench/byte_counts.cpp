// SPDX-License-Identifier: MIT
#include "bench/byte_counts.h"

#include "bench/bench_console.h"
#include "bench/naive_screen.h"
#include "bench/ncurses_screen.h"

namespace ByteCounts {

namespace {

struct Run {
    const KeyScripts::Script* script;
    const char* next;   // the next key to hand out: setup first, then keys
    bool setupDone;
    std::string ours;
    size_t oursAtStart;
    size_t oursAtLastKey;
    unsigned oursFrames;
    NaiveScreen::Device* naive;
    NcursesScreen::Device* ncurses;
    uint64_t naiveAtStart, ncursesAtStart;
    bool measuring, finished;
};

Run run;

void startCounting() {
    run.measuring = true;
    run.oursAtStart = run.oursAtLastKey = run.ours.size();
    run.naiveAtStart = run.naive->bytesSent();
    run.ncursesAtStart = run.ncurses->bytesSent();
}

// Each key read ends what the key before it caused: its frame has just
// been made.
uint16_t nextKey() {
    if (run.measuring) {
        if (run.ours.size() != run.oursAtLastKey)
            ++run.oursFrames;
        run.oursAtLastKey = run.ours.size();
    }
    if (*run.script->keys == 0) {
        // The start-up screen: counted from the very start.
        if (run.ours.size() > 0)
            ++run.oursFrames;
        run.measuring = true;
        run.finished = true;
        BenchConsole::stop();
    }
    if (!run.setupDone) {
        if (*run.next)
            return BenchConsole::keyWord(*run.next++);
        run.setupDone = true;
        run.next = run.script->keys;
    }
    if (!run.measuring)
        startCounting();
    if (*run.next)
        return BenchConsole::keyWord(*run.next++);
    run.finished = true;
    BenchConsole::stop();
}

}  // namespace

ScreenEncoding::Style defaultStyle(ScreenEncoding::ColourMode colours) {
    ScreenEncoding::Style style;
    style.colours = colours;
    style.glyphs = Glyphs::Set::Utf8;
    style.repeat = false;   // never in a UTF-8 locale
    return style;
}

Counts measure(const KeyScripts::Script& script, ScreenEncoding::Style style, const char* terminal) {
    TerminalScreen::Screen ours(style);
    Counts counts;
    NaiveScreen::Device naive;
    NcursesScreen::Device ncurses(terminal, style.colours, &counts.ncursesStream);

    run = Run{};
    run.script = &script;
    run.next = script.setup;
    run.naive = &naive;
    run.ncurses = &ncurses;
    // For the start-up screen everything counts.
    run.naiveAtStart = naive.bytesSent();
    run.ncursesAtStart = ncurses.bytesSent();

    BenchConsole::Setup setup;
    setup.ours = &ours;
    setup.oursOut = &run.ours;
    setup.peers[0] = &naive;
    if (ncurses.ready())
        setup.peers[1] = &ncurses;
    setup.nextKey = nextKey;
    BenchConsole::run(setup);

    counts.keys = KeyScripts::keysOf(script);
    if (!run.finished)
        return counts;   // the program ended before the script did: nothing counts
    counts.ours = run.ours.size() - run.oursAtStart;
    counts.oursFrames = run.oursFrames;
    counts.oursStream = run.ours;
    counts.oursMeasuredFrom = run.oursAtStart;
    counts.naive = naive.bytesSent() - run.naiveAtStart;
    counts.ncursesRan = ncurses.ready();
    counts.ncurses = ncurses.bytesSent() - run.ncursesAtStart;
    counts.ncursesMeasuredFrom = static_cast<size_t>(run.ncursesAtStart);
    counts.picture = BenchConsole::lastPicture();
    return counts;
}

}  // namespace ByteCounts
