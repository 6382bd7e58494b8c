// SPDX-License-Identifier: MIT
// build/pelcfg in a pseudo-terminal, with a signal delivered at each system
// call of its save (strace, attached once the program waits for the S,
// injects it there): SIGINT, SIGTERM and SIGHUP in turn. The save goes on;
// when it succeeds the run ends as after S (exit code 0, the new file, no
// "^C", the same screen); when it fails, the failure display and the reason
// are shown, then "^C", and the run ends with 255, the old file kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/terminal_run.h"
#include "tests/support/programs.h"
#include "tests/support/scenario.h"

namespace {

const uint8_t oldValues[5] = {2, 14, 4, 15, 12}, newValues[5] = {3, 14, 4, 15, 12};
const std::string oldFile = Scenarios::schemeFileBytes(oldValues);
const std::string newFile = Scenarios::schemeFileBytes(newValues);

bool traced(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    return false;
}

struct Outcome {
    int exitCode = -1;
    std::string output;   // every byte written to the terminal
    std::string screen;
    std::string file;     // PEL.CFG after the run
    std::string stray;
    std::string trace;
};

// C, then strace attached with these options, then S. `failing`: PEL.CFG
// has no write bits, so that the save fails (even as root).
Outcome saveUnderStrace(bool failing, std::vector<std::string> options) {
    Outcome outcome;
    const Scenarios::TemporaryDirectory folder, traces;
    Scenarios::Scenario start;
    start.file = Scenarios::FileKind::Bytes;
    start.fileBytes = oldFile;
    start.fileReadOnly = failing;
    Scenarios::writeStartFiles(start, folder.path);
    PtyOptions terminal = TerminalRun::optionsIn(folder);
    terminal.rows = 24;   // as small as it may be: the "^C" after a failed save goes to row 25
    PtyRun run(terminal);
    if (!run.settle())
        return outcome;
    run.type("c");
    if (!run.settle())
        return outcome;

    const std::string trace = traces.path + "/trace";
    std::vector<std::string> words = {PELCFG_STRACE, "-qq", "-o", trace, "-p", std::to_string(run.pid())};
    words.insert(words.end(), options.begin(), options.end());
    const pid_t tracer = Programs::start(words);
    for (int waited = 0; waited < 5000 && !traced(run.pid()); waited += 2)
        usleep(2000);
    if (traced(run.pid())) {
        run.type("S");
        if (run.waitForExit()) {
            outcome.exitCode = run.exitCode();
            TerminalRun::expectModesRestored(run);
        }
    }
    waitpid(tracer, nullptr, 0);
    outcome.output = run.output();
    outcome.screen = run.dump();
    Scenarios::readWholeFile(folder.path + "/PEL.CFG", outcome.file);
    outcome.stray = Scenarios::strayFiles(folder.path);
    Scenarios::readWholeFile(trace, outcome.trace);
    return outcome;
}

// The system calls of the save, in order, from a trace without faults:
// those after the read of the S and before the terminal is touched again;
// and how many of each name came before them.
Programs::Stretch callsOfTheSave(const std::string& trace) {
    std::string terminal;   // the descriptor that the S came from
    return Programs::tracedStretch(
        trace,
        [&](const std::string& name, const std::string& line) {
            const size_t comma = line.find(", \"S\"");
            if (name != "read" || comma == std::string::npos)
                return false;
            terminal = line.substr(name.size() + 1, comma - name.size() - 1);
            return true;
        },
        [&](const std::string&, const std::string& line) {
            return line.rfind("write(" + terminal + ",", 0) == 0 || line.rfind("ioctl(" + terminal + ",", 0) == 0;
        });
}

TEST(BreakDuringASaveUnderStrace, ASignalAtEachSystemCallOfTheSave) {
    if (std::string(PELCFG_STRACE).empty())
        GTEST_SKIP() << "needs strace (the faults group)";
    const char* const signals[] = {"SIGINT", "SIGTERM", "SIGHUP"};
    const std::string saying = "pelcfg: cannot save PEL.CFG: " + std::string(strerror(EACCES)) + "\r\n";
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a save that fails" : "a save that succeeds");
        const Outcome clean = saveUnderStrace(failing, {});
        ASSERT_EQ(clean.exitCode, failing ? 1 : 0) << clean.screen;
        const Programs::Stretch calls = callsOfTheSave(clean.trace);
        ASSERT_GE(calls.inside.size(), failing ? 3u : 10u) << "no save found in the trace:\n" << clean.trace;
        std::map<std::string, int> seen;
        std::string sequence;
        for (size_t i = 0; i < calls.inside.size(); ++i) {
            const std::string& call = calls.inside[i];
            const int when = (calls.before.count(call) ? calls.before.at(call) : 0) + ++seen[call];
            const char* signal = signals[i % 3];
            SCOPED_TRACE(call + " #" + std::to_string(seen[call]) + ", " + signal);
            const Outcome o = saveUnderStrace(
                failing, {"-e", "trace=" + call, "-e",
                          "inject=" + call + ":signal=" + signal + ":when=" + std::to_string(when)});
            ASSERT_NE(o.trace.find(std::string("--- ") + signal), std::string::npos)
                << "the signal never came:\n" << o.trace;
            sequence += call + " ";
            EXPECT_EQ(o.stray, "");
            if (!failing) {
                EXPECT_EQ(o.exitCode, 0);
                EXPECT_EQ(o.file, newFile);
                EXPECT_EQ(o.output.find("^C"), std::string::npos) << o.screen;
                EXPECT_EQ(o.screen, clean.screen);
            } else {
                EXPECT_EQ(o.exitCode, 255);
                EXPECT_EQ(o.file, oldFile);
                // The whole failure display with "^C" after it, then the reason.
                EXPECT_NE(o.screen.find("|                            Error saving PEL.CFG^C\n"), std::string::npos)
                    << o.screen;
                ASSERT_GE(o.output.size(), saying.size());
                EXPECT_EQ(o.output.substr(o.output.size() - saying.size()), saying);
            }
        }
        std::printf("%s: a signal at each of %s\n", failing ? "failing" : "succeeding", sequence.c_str());
    }
}

}  // namespace
