// SPDX-License-Identifier: MIT
// SETEQUIP n: bits 5-4 of the BIOS equipment word (the initial video mode,
// 0-3) become n; INT 11h reports it from there.
#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

extern "C" uint8_t comMain() {
    const int32_t bits = Tool::number(Tool::commandTail());
    if (bits < 0 || bits > 3) {
        Tool::print("usage: SETEQUIP 0-3\r\n");
        return 2;
    }
    const uint16_t word = Dos::peekWord(Dos::biosDataSegment, 0x10);
    Dos::pokeWord(Dos::biosDataSegment, 0x10, static_cast<uint16_t>((word & ~0x30) | bits << 4));
    return 0;
}
