// SPDX-License-Identifier: MIT
// SETMODE n: the video BIOS sets mode n (INT 10h function 00h).
#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

extern "C" uint8_t comMain() {
    const int32_t mode = Tool::number(Tool::commandTail());
    if (mode < 0 || mode > 0x7F) {
        Tool::print("usage: SETMODE 0-127\r\n");
        return 2;
    }
    Dos::Registers r;
    r.x.ax = static_cast<uint16_t>(mode);   // AH 00h: set mode AL
    Dos::interrupt<0x10>(r);
    return 0;
}
