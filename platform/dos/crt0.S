/* SPDX-License-Identifier: MIT */
/* Start-up of a .COM program built with gcc -m16. DOS enters at 100h with
   CS = DS = ES = SS = the PSP segment and hands the program the largest
   free memory block. The program keeps only its image, its BSS and its
   stack, so that it could start another program, and ends through
   INT 21h function 4Ch with the code that comMain returns. PELCFG.COM
   (PELCFG_NEEDS_DOS_3) also refuses DOS before 3.0; the test tools run
   on any DOS. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    /* gcc's code needs a 386. On an 8086 or 186, FLAGS bits 12-15 cannot
       be cleared; on a 286 in real mode, bits 12-14 cannot be set. */
    pushfw
    popw %ax
    andb $0x0F, %ah
    pushw %ax
    popfw
    pushfw
    popw %ax
    andb $0xF0, %ah
    cmpb $0xF0, %ah
    je   .Lno_386
    orb  $0x70, %ah
    pushw %ax
    popfw
    pushfw
    popw %ax
    testb $0x70, %ah
    jz   .Lno_386
#ifdef PELCFG_NEEDS_DOS_3
    /* DOS before 3.0 cannot fail a call after a critical error (any
       answer but Retry counts as Ignore there): a save could not tell a
       write-protected disk from a good one. */
    movb $0x30, %ah
    int  $0x21
    cmpb $3, %al
    jb   .Lold_dos
#endif
    movw 2, %ax                 /* PSP: first segment past our block */
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__paragraphs, %ax
    jb   .Lno_memory
    movw $__paragraphs, %bx     /* ES = PSP: shrink the block to what we use */
    movb $0x4A, %ah
    int  $0x21
    /* gcc's 16-bit code addresses the stack through ESP: its high half
       must be zero. */
    movl $__stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep  stosb
    calll comMain               /* 32-bit call: gcc's functions end with a 32-bit return */
    movb $0x4C, %ah
    int  $0x21
    int  $0x20                  /* DOS 1 has no function 4Ch */

.Lno_386:
    movw $.Lno_386_text, %dx
    jmp  .Lrefuse
#ifdef PELCFG_NEEDS_DOS_3
.Lold_dos:
    movw $.Lold_dos_text, %dx
    jmp  .Lrefuse
#endif
.Lno_memory:
    movw $.Lno_memory_text, %dx
.Lrefuse:
    movb $0x09, %ah
    int  $0x21
    movw $0x4C01, %ax
    int  $0x21

.Lno_386_text:
    .ascii "Needs a 386 or later\r\n$"
#ifdef PELCFG_NEEDS_DOS_3
.Lold_dos_text:
    .ascii "Needs DOS 3.0 or later\r\n$"
#endif
.Lno_memory_text:
    .ascii "Not enough memory\r\n$"

    .section .note.GNU-stack, "", @progbits
