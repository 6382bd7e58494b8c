// SPDX-License-Identifier: MIT
// What the end-to-end tests of build/pelcfg share: a run of the program in
// a folder, and the check that the terminal's modes are as it found them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>

#include "tests/e2e/pty_run.h"
#include "tests/support/scenario.h"

namespace TerminalRun {

// The program under test: the build's own, or the one PELCFG_E2E_QEMU_PROGRAM
// names: the cross tests' wrapper that runs another architecture's static
// build under qemu-user.
inline const char* qemuProgram() {
    const char* wrapper = std::getenv("PELCFG_E2E_QEMU_PROGRAM");
    return wrapper != nullptr && *wrapper != '\0' ? wrapper : nullptr;
}

inline bool underQemu() { return qemuProgram() != nullptr; }

inline const char* program() { return underQemu() ? qemuProgram() : PELCFG_PROGRAM; }

inline PtyOptions optionsIn(const Scenarios::TemporaryDirectory& directory) {
    PtyOptions options;
    options.program = program();
    options.directory = directory.path;
    return options;
}

inline void expectModesRestored(const PtyRun& run, const std::string& what = "") {
    const struct termios before = run.modesBefore(), now = run.modesNow();
    EXPECT_EQ(now.c_iflag, before.c_iflag) << what;
    EXPECT_EQ(now.c_oflag, before.c_oflag) << what;
    EXPECT_EQ(now.c_cflag, before.c_cflag) << what;
    EXPECT_EQ(now.c_lflag, before.c_lflag) << what;
    EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0) << what << ": control characters differ";
}

}  // namespace TerminalRun
