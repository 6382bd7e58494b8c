#include "tests/support/memory_run.h"

#include <csetjmp>

#include "platform/posix/files.h"

namespace MemoryRun {

namespace {

std::jmp_buf runEnded;
int exitCode;

// The program's frames hold nothing to destroy, so jumping out of them is
// how a headless run ends without ending the test process.
void exitProgram(uint8_t code) {
    exitCode = code;
    std::longjmp(runEnded, 1);
}

void outOfKeys() {
    exitCode = -1;
    std::longjmp(runEnded, 1);
}

}  // namespace

Result runPrepared() {
    Memory::State& state = Memory::state();
    state.outOfKeys = outOfKeys;
    static Platform platform;
    platform = Platform{Memory::consoleDevice(), Posix::fileServices(), exitProgram};
    if (setjmp(runEnded) == 0)
        runPelcfg(platform);
    Result result;
    result.exitCode = exitCode;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            result.screen.cells[r][c] = Scenarios::Cell{state.cells[r][c].character, state.cells[r][c].attribute};
    result.cursorColumn = static_cast<uint8_t>(state.cursorColumn + 1);
    result.cursorRow = static_cast<uint8_t>(state.cursorRow + 1);
    result.cursorShape = state.cursorShape;
    return result;
}

Result run(const Scenarios::Scenario& s) {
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
    return runPrepared();
}

}  // namespace MemoryRun
