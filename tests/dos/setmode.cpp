// SETMODE n: the video BIOS sets mode n (INT 10h function 00h).
#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"

extern "C" uint8_t comMain() {
    const int32_t mode = tool::number(tool::commandTail());
    if (mode < 0 || mode > 0x7F) {
        tool::print("usage: SETMODE 0-127\r\n");
        return 2;
    }
    dos::Registers r{static_cast<uint16_t>(mode), 0, 0, 0};
    dos::video(r);
    return 0;
}
