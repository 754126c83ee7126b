/* COPY.EXE: one code segment, then one data segment, the last part of the
   image and of the memory block. Code offsets start at 0 of the code
   segment; data, zeroed data and the stack start at 0 of the data segment.
   The stack's top is fixed, and the transfer buffer lies above it to the
   segment's end, so the program's pointers into it stay near. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(dos_entry)

__stack_top = 5440;
/* Room the deepest call chain needs, with a margin. */
__stack_least = 2048;

SECTIONS
{
    .text 0 : AT(0)
    {
        KEEP(*(.text.dos_entry))
        *(.text .text.*)
    }
    __code_bytes = SIZEOF(.text);
    __data_paragraph = (__code_bytes + 15) / 16;

    .data 0 : AT(__data_paragraph * 16)
    {
        /* Offset 0 is the null pointer: nothing the program points to may
           lie there. */
        LONG(0)
        *(.rodata .rodata.*)
        *(.data .data.*)
        __constructors_start = .;
        KEEP(*(.init_array* .ctors* .fini_array* .dtors*))
        __constructors_end = .;
    }
    __data_bytes = SIZEOF(.data);

    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    /DISCARD/ :
    {
        *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*)
    }
}

ASSERT(__code_bytes <= 65536, "code segment overflow: the code exceeds 64 KB")
ASSERT(__bss_end + __stack_least <= __stack_top,
       "data segment overflow: data and zeroed data leave the stack too little room")
ASSERT(__constructors_end == __constructors_start,
       "global constructors or destructors: nothing runs them on DOS")
