/* SPDX-License-Identifier: MIT */
/* A .COM program: one flat binary that DOS loads at offset 100h of a
   single segment (CS = DS = ES = SS), start-up code first. The link makes
   an ELF file, so that unused sections can be dropped; objcopy then writes
   its loaded bytes as the flat image. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
        /* The version, which nothing reads: it is there for FIND and strings. */
        KEEP(*(.version))
    }
    .data : { *(.data .data.*) }
    /* Nothing runs constructors here: every object must be initialised by
       its bytes alone. */
    .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
    ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor, which the start-up code does not run")
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;
    /* The memory block the program keeps, counted from the PSP. */
    __paragraphs = (__stack_top + 15) / 16;
    ASSERT(__stack_top <= 0xFFF0, "the program does not fit in one 64 KiB segment")

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.got .got.plt .plt .rel.*) }
}
