// The program's fixed main sequence (runPelcfg, declared in
// platform/platform.h) and the steps it takes.
#pragma once

#include <cstdint>

namespace MainSequence {

// True only when the BIOS equipment word says 80x25 monochrome (bits 5-4 = 11).
bool isMonochromeAdapter();

// Mode 3, white on black, clear screen, the title on rows 1 and 2.
void drawTitle();

// Ends the run with the exit code, through the platform.
[[noreturn]] void endRun(uint8_t code);

}  // namespace MainSequence
