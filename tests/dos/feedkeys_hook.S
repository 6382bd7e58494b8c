/* FEEDKEYS's INT 16h handler. For the key functions (00h, 01h, 10h, 11h)
   it first lets beforeKeyRequest fill the BIOS keyboard buffer from the
   script, on a stack of its own (the C++ code needs SS = DS), then hands
   the request to the BIOS unchanged. */
    .code16
    .section .text.hook, "ax"
    .globl keyboardHook
keyboardHook:
    pushw %ax
    andb $0xEE, %ah
    popw %ax
    jnz .Lchain
    movb %ah, %cs:requestedFunction
    movw %ss, %cs:callerStackSegment
    movl %esp, %cs:callerStackPointer
    pushw %cs
    popw %ss
    movl $hookStack + 2048, %esp
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    cld
    calll beforeKeyRequest
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    movw %cs:callerStackSegment, %ss
    movl %cs:callerStackPointer, %esp
.Lchain:
    ljmp *%cs:originalKeyboard

    .section .bss.hook, "aw", @nobits
callerStackSegment:
    .skip 2
callerStackPointer:
    .skip 4

    .section .note.GNU-stack, "", @progbits
