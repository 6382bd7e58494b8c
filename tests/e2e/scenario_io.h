// Between the scenario table and a program in a pseudo-terminal: the
// table's keys as a terminal sends them, and the terminal read back as the
// table's screen.
#pragma once

#include <string>

#include "tests/e2e/pty_run.h"
#include "tests/support/scenario.h"

namespace ScenarioIo {

// The bytes xterm sends for the key (its defaults); an extended key it has
// no sequence for fails the test.
std::string keyBytes(const Scenarios::Key& key);

// libvterm's cells as PC cells; any cell with no PC equivalent fails. The
// flags as VtermScreen::cell takes them. A blank shows only its background:
// where `meant` has a blank on the same one, its foreground and blink are
// taken as seen. With shellRowBelow (a run on the full screen that has
// ended) row 25 may show blanks in the terminal's own colours, erased there
// for the shell's line: they count as meant.
Scenarios::Screen screenOf(const PtyRun& run, bool defaultIsGrey, const Scenarios::Screen* meant = nullptr,
                           bool brightBackground = false, bool shellRowBelow = false);

// After the keys: ended with the table's exit code, or still waiting where
// the table says so. false (with the failure added) when not.
bool endsAsTheTableSays(PtyRun& run, const Scenarios::Scenario& s);

}  // namespace ScenarioIo
