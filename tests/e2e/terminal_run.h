// SPDX-License-Identifier: MIT
// What the end-to-end tests of build/pelcfg share: a run of the program in
// a folder, and the check that the terminal's modes are as it found them.
#pragma once

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>

#include "tests/e2e/pty_run.h"
#include "tests/support/scenario.h"

namespace TerminalRun {

inline PtyOptions optionsIn(const Scenarios::TemporaryDirectory& directory) {
    PtyOptions options;
    options.program = PELCFG_PROGRAM;
    options.directory = directory.path;
    return options;
}

// One row's text (ASCII; '?' for any other glyph), without the spaces at its end.
inline std::string rowText(const VtermScreen& screen, int row, int from = 0, int to = 80) {
    std::string text;
    for (int column = from; column < to; ++column) {
        const uint8_t c = screen.cell(row, column, true).character;
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == 0 ? ' ' : '?';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Pastes marked (bracketed paste) while the program's screen was up, and
// not unmarked again after it.
inline bool pastesLeftMarked(const std::string& output) {
    const size_t on = output.rfind("\x1b[?2004h");
    return on != std::string::npos && output.find("\x1b[?2004l", on) == std::string::npos;
}

inline void expectTermiosRestored(const PtyRun& run, const std::string& what) {
    const struct termios before = run.modesBefore(), now = run.modesNow();
    EXPECT_EQ(now.c_iflag, before.c_iflag) << what;
    EXPECT_EQ(now.c_oflag, before.c_oflag) << what;
    EXPECT_EQ(now.c_cflag, before.c_cflag) << what;
    EXPECT_EQ(now.c_lflag, before.c_lflag) << what;
    EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0) << what << ": control characters differ";
}

// The terminal as the program found it: its modes, and pastes unmarked.
inline void expectModesRestored(const PtyRun& run, const std::string& what = "") {
    EXPECT_FALSE(pastesLeftMarked(run.output())) << what << ": pastes left marked (bracketed paste on)";
    expectTermiosRestored(run, what);
}

}  // namespace TerminalRun
