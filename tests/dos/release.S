# RELEASE.COM: stays resident and answers the host release query (4451h)
# with release 1460h, which the emulator does not know; every other call
# goes on to the system.
    .code16
    .intel_syntax noprefix
    .include "helpers.inc"
    .text
    .globl _start
_start:
    jmp install

hook:
    cmp ax, 0x4451
    je 1f
    jmp dword ptr cs:[previous]
1:  mov ax, 0x1460
    push bp
    mov bp, sp
    and word ptr [bp + 6], 0xfffe     # carry clear in the caller's flags
    pop bp
    iret

previous: .word 0, 0
resident_end:

install:
    hook_int21 hook, previous
    stay_resident resident_end
