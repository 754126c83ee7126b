# HOLD.COM N: stays resident holding all the memory above the lowest N
# free paragraphs, so that a program loaded there cannot grow its block.
    .code16
    .intel_syntax noprefix
    .include "helpers.inc"
    .text
    .globl _start
_start:
    keep_only stack_top

    # N, in decimal, from the tail.
    mov si, 0x81
    xor di, di
1:  lodsb
    cmp al, ' '
    je 1b
2:  sub al, '0'
    jb 3f
    cmp al, 9
    ja 3f
    cbw
    xchg ax, di
    mov cx, 10
    mul cx
    add di, ax
    lodsb
    jmp 2b
3:
    # Take the top of the largest free block, last fit, leaving N below.
    mov ax, 0x5801
    mov bx, 2
    int 0x21
    mov ah, 0x48
    mov bx, 0xffff
    int 0x21
    sub bx, di
    jbe 4f
    mov ah, 0x48
    int 0x21
4:  mov ax, 0x5801
    xor bx, bx
    int 0x21

    stay_resident stack_top

    .bss
    .fill 256, 1, 0
stack_top:
