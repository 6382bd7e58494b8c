// SPDX-License-Identifier: MIT
#include "tests/support/memory_run.h"

#include "platform/posix/files.h"

namespace MemoryRun {

Result runPrepared(const FileServices* files) {
    Result result;
    result.exitCode = Memory::runProgram(files ? *files : Posix::fileServices());
    const Memory::State& state = Memory::state();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            result.screen.cells[r][c] = Scenarios::Cell{state.cells[r][c].character, state.cells[r][c].attribute};
    result.cursorColumn = static_cast<uint8_t>(state.cursorColumn + 1);
    result.cursorRow = static_cast<uint8_t>(state.cursorRow + 1);
    result.cursorShape = state.cursorShape;
    return result;
}

Result run(const Scenarios::Scenario& s, const FileServices* files) {
    Memory::reset();
    Memory::State& state = Memory::state();
    state.mode = s.mode;
    state.equipment = s.equipment;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            state.cells[r][c] = {s.found.cells[r][c].character, s.found.cells[r][c].attribute};
    state.cursorColumn = static_cast<uint8_t>(s.startColumn - 1);
    state.cursorRow = static_cast<uint8_t>(s.startRow - 1);
    for (const Scenarios::Key& key : s.keys) {
        if (key.kind == Scenarios::Key::Break)
            Memory::pushBreak();
        else if (key.kind == Scenarios::Key::Extended)
            Memory::pushKey(static_cast<uint16_t>(key.code << 8));
        else
            Memory::pushKey(key.code);
    }
    return runPrepared(files);
}

}  // namespace MemoryRun
