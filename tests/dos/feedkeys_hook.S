/* SPDX-License-Identifier: MIT */
/* FEEDKEYS's INT 16h handler. For the key functions (00h, 01h, 10h, 11h)
   it first lets beforeKeyRequest fill the BIOS keyboard buffer from the
   script, on a stack of its own (the C++ code needs SS = DS), then hands
   the request to the BIOS unchanged. */
    .code16

/* Calls a C++ function on a stack of its own (stackTop) with DS = ES =
   SS = CS, keeping every register and the flags of the interrupted code;
   the caller's SS:ESP wait in savedSegment and savedPointer. */
    .macro onOwnStack function, stackTop, savedSegment, savedPointer
    movw %ss, %cs:\savedSegment
    movl %esp, %cs:\savedPointer
    pushw %cs
    popw %ss
    movl $\stackTop, %esp
    pushfw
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
    calll \function
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    popfw
    movw %cs:\savedSegment, %ss
    movl %cs:\savedPointer, %esp
    .endm

    .section .text.hook, "ax"
    .globl keyboardHook
keyboardHook:
    pushw %ax
    andb $0xEE, %ah
    popw %ax
    jnz .Lchain
    movb %ah, %cs:requestedFunction
    onOwnStack beforeKeyRequest, hookStack + 2048, callerStackSegment, callerStackPointer
.Lchain:
    ljmp *%cs:originalKeyboard

    .section .bss.hook, "aw", @nobits
callerStackSegment:
    .skip 2
callerStackPointer:
    .skip 4



/* FEEDKEYS's INT 21h handler, there while the program under test runs:
   it watches the program's end and the calls of its save, and breaks or
   meets a critical error at a chosen one. A call of the program under test
   (any caller whose code segment is not ours) first goes to
   beforeDosRequest, which may raise Ctrl-Break at once or ask for it once
   DOS has answered, or answer the call itself; every other call goes to
   DOS unchanged. */
    .section .text.hook, "ax"
    .globl dosHook
dosHook:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    movw %cs, %ax
    cmpw %ax, 4(%bp)            /* the caller's CS, above our BP and its IP */
    popw %ax
    popw %bp
    je .LchainDos
    movw %ax, %cs:requestAx
    movw %bx, %cs:requestBx
    movw %cx, %cs:requestCx
    onOwnStack beforeDosRequest, dosHookStack + 1024, dosCallerStackSegment, dosCallerStackPointer
    cmpb $0, %cs:abortInstead
    jne .Labort
    cmpb $0, %cs:answerInstead
    jne .LanswerInstead
    cmpb $0, %cs:raiseAfterDos
    jne .LdosFirst
.LchainDos:
    ljmp *%cs:originalDos

/* DOS ends the program, as after an Abort: it never returns from the call. */
.Labort:
    movw $0x4C00 + 253, %ax     /* SnapshotFormat::abortExitCode */
    jmp .LchainDos

/* The call returns without DOS: AX and CF as beforeDosRequest says. */
.LanswerInstead:
    movw %cs:answerAx, %ax
    pushw %bp
    movw %sp, %bp               /* our BP, then the caller's IP, CS, flags */
    andw $0xFFFE, 6(%bp)
    testb $1, %cs:answerCarry
    jz 1f
    orw $1, 6(%bp)
1:  popw %bp
    iret

/* DOS answers as to an INT, then the break comes. The caller gets DOS's
   registers and status flags (CF above all) with its own IF, TF and DF. */
.LdosFirst:
    pushfw
    lcallw *%cs:originalDos
    pushfw
    onOwnStack afterDosRequest, dosHookStack + 1024, dosCallerStackSegment, dosCallerStackPointer
    pushw %bp
    movw %sp, %bp               /* our BP, DOS's flags, IP, CS, the caller's flags */
    pushw %ax
    movw 2(%bp), %ax
    andw $0x08D5, %ax           /* OF SF ZF AF PF CF */
    andw $0xF72A, 8(%bp)
    orw %ax, 8(%bp)
    popw %ax
    popw %bp
    addw $2, %sp
    iret

    .section .bss.hook, "aw", @nobits
dosCallerStackSegment:
    .skip 2
dosCallerStackPointer:
    .skip 4

    .section .note.GNU-stack, "", @progbits
