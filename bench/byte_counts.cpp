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
    NaiveScreen::Device* naive;
    NcursesScreen::Device* ncurses;
    uint64_t naiveAtStart, ncursesAtStart;
    bool measuring, finished;
};

Run run;

void startCounting() {
    run.measuring = true;
    run.oursAtStart = run.ours.size();
    run.naiveAtStart = run.naive->bytesSent();
    run.ncursesAtStart = run.ncurses->bytesSent();
}

// Each key read ends what the key before it caused.
uint16_t nextKey() {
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

Counts measure(const KeyScripts::Script& script, ScreenEncoding::ColourMode colours, const char* terminal) {
    TerminalScreen::Screen ours(ScreenEncoding::Style{colours, Glyphs::Set::Utf8});
    Counts counts;
    NaiveScreen::Device naive;
    NcursesScreen::Device ncurses(terminal, &counts.ncursesStream);

    run = Run{};
    run.script = &script;
    run.next = script.setup;
    run.naive = &naive;
    run.ncurses = &ncurses;

    BenchConsole::Setup setup;
    setup.ours = &ours;
    setup.oursOut = &run.ours;
    setup.peers[0] = &naive;
    if (ncurses.ready())
        setup.peers[1] = &ncurses;
    setup.nextKey = nextKey;
    BenchConsole::run(setup);

    for (const char* key = script.keys; *key; ++key)
        ++counts.keys;
    if (!run.finished)
        return counts;   // the program ended before the script did: nothing counts
    counts.ours = run.ours.size() - run.oursAtStart;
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
