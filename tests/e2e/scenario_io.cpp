/*
 * Turns the table's keys into bytes to type, reads the emulated terminal back as table cells, and
 * checks how a run ended. Mismatches are added as non-fatal failures, so the caller still gets a
 * value and decides whether to go on. The screen is read from what the run has gathered so far, so
 * settle or wait for the exit first.
 */
#include "tests/e2e/scenario_io.h"

#include <gtest/gtest.h>

namespace ScenarioIo {

// How a terminal sends each extended key of the table (xterm's defaults).
std::string keyBytes(const Scenarios::Key& key) {
    if (key.kind == Scenarios::Key::Character)
        return std::string(1, static_cast<char>(key.code));
    // The kind is not looked at again: a Break must be sent as a signal by the caller, not passed
    // here.
    switch (key.code) {
    case 72: return "\x1b[A";
    case 80: return "\x1b[B";
    case 77: return "\x1b[C";
    case 75: return "\x1b[D";
    case 71: return "\x1b[H";
    case 79: return "\x1b[F";
    case 73: return "\x1b[5~";
    case 81: return "\x1b[6~";
    case 82: return "\x1b[2~";
    case 83: return "\x1b[3~";
    case 59: return "\x1bOP";
    case 60: return "\x1bOQ";
    case 61: return "\x1bOR";
    case 62: return "\x1bOS";
    case 63: return "\x1b[15~";
    case 64: return "\x1b[17~";
    case 65: return "\x1b[18~";
    case 66: return "\x1b[19~";
    case 67: return "\x1b[20~";
    case 68: return "\x1b[21~";
    case 133: return "\x1b[23~";
    case 134: return "\x1b[24~";
    default:
        ADD_FAILURE() << "no terminal sequence for scan code " << int(key.code);
        return "";
    }
}

// libvterm's cells as PC cells; any cell with no PC equivalent fails.
Scenarios::Screen screenOf(const PtyRun& run, bool defaultIsGrey, const Scenarios::Screen* meant, bool brightBackground,
                           bool shellRowBelow) {
    Scenarios::Screen screen;
    int problems = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const VtermScreen::Cell cell = run.screen().cell(row, column, defaultIsGrey, brightBackground);
            // The problem text must match exactly, so a cell with a further problem is still
            // reported below.
            if (shellRowBelow && row == 24 && cell.character == ' ' &&
                cell.problem == " the terminal's default colours;") {
                // Erased for the shell at the hand-back: it shows what the shell's line will.
                screen.cells[row][column] = meant ? meant->cells[row][column] : Scenarios::Cell{};
                continue;
            }
            // Only the first five bad cells are reported, but every cell is still converted.
            if (!cell.problem.empty() && ++problems <= 5)
                ADD_FAILURE() << "cell " << column + 1 << "," << row + 1 << ":" << cell.problem;
            const Scenarios::Cell seen{cell.character, cell.attribute};
            // A meant blank of 0x1F seen as 0x17 comes back as 0x1F, so an exact comparison finds
            // no difference.
            screen.cells[row][column] = meant && seen.looksLike(meant->cells[row][column]) ? meant->cells[row][column] : seen;
        }
    return screen;
}

bool endsAsTheTableSays(PtyRun& run, const Scenarios::Scenario& s) {
    // A negative code stands for a run still waiting; exited() does not wait, so the run must have
    // settled before.
    if (s.exitCode < 0) {
        if (run.exited()) {
            ADD_FAILURE() << "ended with " << run.exitCode() << " instead of waiting\n" << run.dump();
            return false;
        }
        return true;
    }
    if (!run.waitForExit()) {
        ADD_FAILURE() << "still running\n" << run.dump();
        return false;
    }
    // A wrong code fails the test but returns true, so the caller's later checks still run.
    EXPECT_EQ(run.exitCode(), s.exitCode);
    return true;
}

}  // namespace ScenarioIo
