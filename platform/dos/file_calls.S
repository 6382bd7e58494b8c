/* SPDX-License-Identifier: MIT */
/* The file calls of PELCFG.COM (file_calls.h, file_calls.cpp): INT 21h, in the current
   directory. A few bytes each, since the compiler's own code for a DOS
   call is many times that. The arguments come in EAX, EDX and ECX
   (regparm), as the calls need them in AX, DX and CX nearly as they
   are; EBX and EDI are the caller's again on return. Each returns in EAX
   what DOS answers in AX, or minus DOS's error code. */
    .code16
    .section .text.fileCalls, "ax"

/* open(name, access): DS:DX the name, AL the access. */
    .globl dosFileOpen
dosFileOpen:
    xchgl %eax, %edx
    movb $0x3D, %ah
    jmp .Lcall

/* create(name) and createNew(name), with no attributes. */
    .globl dosFileCreate
dosFileCreate:
    movb $0x3C, %cl
    jmp 1f
    .globl dosFileCreateNew
dosFileCreateNew:
    movb $0x5B, %cl
1:  movl %eax, %edx
    movb %cl, %ah
    xorl %ecx, %ecx
    jmp .Lcall

/* remove(name) */
    .globl dosFileRemove
dosFileRemove:
    movl %eax, %edx
    movb $0x41, %ah
    jmp .Lcall

/* rename(from, to): DS:DX the old name, ES:DI the new; DS = ES = CS. */
    .globl dosFileRename
dosFileRename:
    pushl %edi
    movl %edx, %edi
    movl %eax, %edx
    movb $0x56, %ah
    int $0x21
    popl %edi
    jmp .Lanswer

/* diskSpace(space): 36h for the current drive (DL 0); its AX, BX and CX
   into space in that order, through ES:DI. */
    .globl dosDiskSpace
dosDiskSpace:
    pushl %ebx
    pushl %edi
    movl %eax, %edi
    movb $0x36, %ah
    xorw %dx, %dx
    int $0x21
    stosw
    xchgw %bx, %ax
    stosw
    xchgw %cx, %ax
    stosw
    popl %edi
    popl %ebx
    retl

/* read(handle, buffer, size), write(handle, data, size), close(handle):
   BX the handle, DS:DX the buffer, CX the size. */
    .globl dosFileRead
dosFileRead:
    pushl %ebx
    movl %eax, %ebx
    movb $0x3F, %ah
    jmp .Lwithhandle
    .globl dosFileWrite
dosFileWrite:
    pushl %ebx
    movl %eax, %ebx
    movb $0x40, %ah
    jmp .Lwithhandle
    .globl dosFileClose
dosFileClose:
    pushl %ebx
    movl %eax, %ebx
    movb $0x3E, %ah
    jmp .Lwithhandle

/* length(handle): 4202h with CX:DX 0; the length in DX:AX. A file of
   64 KiB or more counts as one whose length is not known. */
    .globl dosFileLength
dosFileLength:
    pushl %ebx
    movl %eax, %ebx
    movw $0x4202, %ax
    xorl %ecx, %ecx
    xorl %edx, %edx
    int $0x21
    popl %ebx
    jc .Lunknown
    testw %dx, %dx
    jz .Lanswer
.Lunknown:
    orl $-1, %eax
    retl

.Lwithhandle:
    int $0x21
    popl %ebx
    jmp .Lanswer
.Lcall:
    int $0x21
.Lanswer:
    movzwl %ax, %eax
    jnc 1f
    negl %eax
1:  retl

    .section .note.GNU-stack, "", @progbits
