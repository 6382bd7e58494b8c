/* SPDX-License-Identifier: MIT */
/* The interrupt handlers of PELCFG.COM. They run with DS unknown, so they
   reach the program's data through CS. */
    .code16
    .section .text.handlers, "ax"

/* INT 1Bh, Ctrl-Break: only raise the flag; the console acts on it when
   the operation it is in has finished. */
    .globl breakHandler
breakHandler:
    movb $1, %cs:breakFlag
    iret

/* INT 23h, DOS's Ctrl-C exit: returning with IRET tells DOS to carry on,
   so no Ctrl-C check inside a DOS call can end the program unrestored. */
    .globl controlCHandler
controlCHandler:
    iret

/* INT 24h, critical error: answer Fail, so that a missing disk or a
   write-protected one is a plain failure of the DOS call. AH bit 3 says
   whether Fail is allowed; where it is not (DOS turns Fail into Abort
   there, which would end the program behind our back) answer Ignore if
   that is allowed. */
    .globl criticalErrorHandler
criticalErrorHandler:
    movb $3, %al
    testb $0x08, %ah
    jnz 1f
    testb $0x20, %ah
    jz 1f
    xorb %al, %al
1:  iret

/* The terminate address in our PSP, where DOS goes after it has ended the
   program itself (a critical error answered Abort): our memory is free but
   untouched, SS:SP and the other registers are the parent's. On our own
   stack, handBackAfterAbort hands back what the program took; then on to
   the parent's own terminate address with its registers as they came. */
    .globl terminateHandler
terminateHandler:
    pushfw
    pushal
    pushw %ds
    pushw %es
    movw %ss, %cs:parentStackSegment
    movl %esp, %cs:parentStackPointer
    movw %cs, %ax
    movw %ax, %ss
    movl $__stack_top, %esp
    movw %ax, %ds
    movw %ax, %es
    cld
    calll handBackAfterAbort
    movw %cs:parentStackSegment, %ss
    movl %cs:parentStackPointer, %esp
    popw %es
    popw %ds
    popal
    popfw
    ljmp *%cs:parentTerminate

    .section .bss.handlers, "aw", @nobits
parentStackSegment:
    .skip 2
parentStackPointer:
    .skip 4

    .section .note.GNU-stack, "", @progbits
