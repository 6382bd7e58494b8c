// SPDX-License-Identifier: MIT
// The smallest test of the DOS toolchain: text through DOS and an exit code.
#include "platform/dos/dos_calls.h"

extern "C" uint8_t comMain() {
    static const char text[] = "Hello from DOS\r\n$";
    Dos::Registers r;
    r.x.ax = 0x0900;
    r.x.dx = Dos::offsetOf(text);
    Dos::interrupt<0x21>(r);
    return 42;
}
