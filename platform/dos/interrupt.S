/* interrupt<0x21, Segments::Given>(Registers&), for the DOS calls that take
   or give DS, ES, SI, DI or BP. Out of line, as it is long and seldom used;
   the inline calls of dos_calls.h cover the rest. */
    .code16

#include "platform/dos/with_segments.inc"

    withSegments 0x21, dosInterrupt21WithSegments

    .section .note.GNU-stack, "", @progbits
