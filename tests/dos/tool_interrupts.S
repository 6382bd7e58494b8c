/* INT 10h and INT 24h with every register of the structure, which only the
   test tools and the font dump call (tests/dos/tool_calls.h). */
    .code16

#include "platform/dos/with_segments.inc"

    withSegments 0x10, dosInterrupt10WithSegments
    withSegments 0x24, dosInterrupt24WithSegments

    .section .note.GNU-stack, "", @progbits
