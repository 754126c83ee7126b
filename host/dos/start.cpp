// The DOS host's frame: the entry from the loader, the PSP, the memory block
// and the break interrupt.
#include "dos/int21.h"
#include "frame/startup.h"
#include "loop/copy_main.h"
#include "sys/host.h"

// The loader enters with DS and ES at the PSP and CS at the code. The data
// segment's paragraph is stored in the code, where the loader relocates it
// (the executable's one relocation) and where the break handler, entered
// with any DS, finds it. The stack is the program's own from here on, its
// top at STACK_TOP in the data segment; the zeroed data is cleared, since
// the loader gives the memory above the image as it finds it.
asm(R"(
    .section .text.dos_entry, "ax", @progbits
    .code16
    .globl dos_entry
dos_entry:
    movw    %ds, %bx
    movw    %cs:dos_data_segment, %ax
    cli
    movw    %ax, %ss
    movl    $__stack_top, %esp
    sti
    movw    %ax, %ds
    movw    %ax, %es
    cld
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorb    %al, %al
    rep stosb
    movw    %ds, %ax
    movzwl  %ax, %eax
    pushl   %eax
    movzwl  %bx, %ebx
    pushl   %ebx
    calll   dos_start

    .globl dos_data_segment
dos_data_segment:
    .word   __data_paragraph

# Interrupt 23h. The break belongs to this program when it is the current
# process, and then the handler does not return: the interrupted call is
# never resumed. Otherwise the registers are put back and the far return
# with carry set asks the system to end the current process. That path
# touches only registers, the stack and the program's data, so it runs on
# whatever stack the break came in on.
    .globl dos_break_entry
dos_break_entry:
    pushw   %ds
    pushw   %es
    pushal
    movw    %cs:dos_data_segment, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movzwl  %sp, %esp
    cld
    sti
    calll   *dos_break_handler
    popal
    popw    %es
    popw    %ds
    stc
    lret    $2
    .code16gcc
    .text
)");

extern "C" {
// What the break interrupt enters: the handler the program installed.
void (*dos_break_handler)();
void dos_break_entry();
[[noreturn]] void dos_start(uint16_t psp_segment, uint16_t data_segment);
}

namespace dos {

uint16_t psp_segment;

}  // namespace dos

void dos_start(uint16_t psp_segment, uint16_t data_segment) {
    dos::psp_segment = psp_segment;
    program_entry(psp_segment, data_segment, copy_main);
}

namespace host {

// The PSP lies below the code, outside the data segment.
uint8_t psp_byte(uint16_t offset) {
    if (offset >= PSP_SIZE) return 0;
    uint8_t value;
    asm volatile(
        "pushw %%es\n\t"
        "movw %[psp], %%es\n\t"
        "movb %%es:(%[at]), %[value]\n\t"
        "popw %%es"
        : [value] "=q"(value)
        : [psp] "r"(dos::psp_segment), [at] "r"(static_cast<uint32_t>(offset))
        : "memory");
    return value;
}

void set_psp_byte(uint16_t offset, uint8_t value) {
    if (offset >= PSP_SIZE) return;
    asm volatile(
        "pushw %%es\n\t"
        "movw %[psp], %%es\n\t"
        "movb %[value], %%es:(%[at])\n\t"
        "popw %%es"
        :
        : [value] "q"(value), [psp] "r"(dos::psp_segment), [at] "r"(static_cast<uint32_t>(offset))
        : "memory");
}

// 4Ah takes the block at ES. Grown, the block reaches to the end of the data
// segment, so the memory above the stack is the data segment's own.
Answer resize_block(uint16_t block, uint16_t paragraphs, uint16_t resident_paragraphs,
                    uint8_t** above_stack) {
    uint16_t ax = 0x4A00;
    bool carry;
    asm volatile(
        "pushw %%es\n\t"
        "movw %[block], %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        : "+a"(ax), "+b"(paragraphs), "=@ccc"(carry)
        : [block] "r"(block)
        : "memory");
    if (carry) return {0, static_cast<uint8_t>(ax)};
    if (paragraphs > resident_paragraphs) {
        *above_stack = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(STACK_TOP));
    }
    return {0, 0};
}

// 25h takes the handler's address at DS:DX, the handler being in the code.
void install_break_vector(void (*handler)()) {
    dos_break_handler = handler;
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%cs\n\t"
        "popw %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(static_cast<uint16_t>(0x2523)),
          "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&dos_break_entry)))
        : "memory");
}

// The system enters the handler itself, during the call.
void deliver_pending_break() {}

// A call knows nothing beyond itself.
void call_begins() {}

}  // namespace host
