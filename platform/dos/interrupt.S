/* interrupt<n, Segments::Given>(Registers&), for the calls that take or give
   DS, ES, SI, DI or BP: every register of the structure goes in and comes
   back. Out of line, as it is long and seldom used; the inline calls of
   dos_calls.h cover the rest. The registers come in EAX (regparm); EBX,
   ESI, EDI, EBP, DS and ES are the caller's again on return, and AL is
   the carry flag. Field offsets as in union Registers. */
    .code16

    .macro withSegments number, name
    .section .text.\name, "ax"
    .globl \name
\name:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %ds
    pushw %es
    pushw %ax                   /* where the registers go back to */
    movw %ax, %di
    movw 2(%di), %bx
    movw 4(%di), %cx
    movw 6(%di), %dx
    movw 8(%di), %si
    movw 12(%di), %bp
    movw 16(%di), %es
    movw (%di), %ax
    pushw 14(%di)
    movw 10(%di), %di
    popw %ds
    int $\number
    pushfw
    pushw %ds
    pushw %di
    pushw %ss                   /* SS is our segment */
    popw %ds
    movw %sp, %di
    movw 6(%di), %di
    movw %ax, (%di)
    movw %bx, 2(%di)
    movw %cx, 4(%di)
    movw %dx, 6(%di)
    movw %si, 8(%di)
    movw %bp, 12(%di)
    movw %es, 16(%di)
    popw 10(%di)
    popw 14(%di)
    popw %ax
    movw %ax, 18(%di)
    andb $1, %al
    popw %es                    /* the pointer, dropped */
    popw %es
    popw %ds
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl
    .endm

    withSegments 0x10, dosInterrupt10WithSegments
    withSegments 0x21, dosInterrupt21WithSegments
    withSegments 0x24, dosInterrupt24WithSegments

    .section .note.GNU-stack, "", @progbits
