# RELEASE.COM: stays resident and answers the host release query (4451h)
# with release 1460h, which the emulator does not know; every other call
# goes on to the system.
    .code16
    .intel_syntax noprefix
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
    mov ax, 0x3521
    int 0x21
    mov previous, bx
    mov previous + 2, es
    mov dx, offset hook
    mov ax, 0x2521
    int 0x21
    mov es, [0x2c]                     # the environment is not needed
    mov ah, 0x49
    int 0x21
    mov dx, offset resident_end + 15
    shr dx, 4
    mov ax, 0x3100
    int 0x21
