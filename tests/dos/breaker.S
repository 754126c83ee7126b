# BREAK.COM: stays resident and stands in for the system's break checking,
# which the emulator lacks (it hands a typed Ctrl-C over as the character
# 03h). A Ctrl-C waiting in the keyboard buffer is taken out and interrupt
# 23h issued at a system call, as DOS does: at the console input calls
# always, at any other call while break checking is on. Keys put in the
# buffer before a program starts stand for keys typed while it waits for
# the keyboard, so other calls look only once the program has asked for a
# key. When the handler returns the call is made; when it returns with
# carry set the current process is ended.
    .code16
    .intel_syntax noprefix
    .include "helpers.inc"
    .text
    .globl _start
_start:
    jmp install

hook:
    cmp ah, 0x33
    jne 1f
    cmp al, 1
    jne 1f
    mov cs:checking, dl
    jmp pass
1:  cmp ah, 0x4b                  # a new program has typed nothing yet
    je 2f
    cmp ah, 0x4c
    jne 3f
2:  mov byte ptr cs:asked, 0
    mov byte ptr cs:checking, 0
    jmp pass
3:  cmp ah, 0x01                  # 01h, 07h, 08h, 0Ah, 0Ch wait for keys
    je waits
    cmp ah, 0x07
    je waits
    cmp ah, 0x08
    je waits
    cmp ah, 0x0a
    je waits
    cmp ah, 0x0c
    je waits
    cmp ah, 0x50                  # the process calls a break handler makes
    je pass
    cmp ah, 0x51
    je pass
    cmp ah, 0x62
    je pass
    cmp byte ptr cs:checking, 0
    je pass
    cmp byte ptr cs:asked, 0
    je pass
    jmp check
waits:
    mov byte ptr cs:asked, 1
check:
    push ax
    mov ah, 0x01
    int 0x16
    jz 4f
    cmp al, 0x03
    jne 4f
    mov cs:scan, ah
    xor ah, ah
    int 0x16
    pop ax
    cmp byte ptr cs:scan, 0x01
    je foreign
    call raise_break
    jnc hook                      # the call is made after all
    mov ax, 0x4c01
    jmp pass
4:  pop ax
pass:
    jmp dword ptr cs:[previous]

# A Ctrl-C with the scan code 01h is one typed while another process is
# current: this one's PSP is made current for the handler, and what the
# handler did is written to handle 2 of the program afterwards, "handed back"
# for a far return with carry set, as the break of another process must be.
foreign:
    pusha
    push ds
    push es
    mov ah, 0x51
    int 0x21
    mov cs:owner, bx
    mov ah, 0x50
    mov bx, cs
    int 0x21
    call raise_break
    mov dx, offset kept
    mov cx, kept_end - kept
    jnc 5f
    mov dx, offset handed
    mov cx, handed_end - handed
5:  push cx
    mov ah, 0x50
    mov bx, cs:owner
    int 0x21
    pop cx
    push cs
    pop ds
    mov bx, 2
    mov ah, 0x40
    int 0x21
    pop es
    pop ds
    popa
    jmp hook

# Issues interrupt 23h; carry is set when the handler asks for the process
# to be ended. It may return with IRET (which brings back the clear carry
# of the call), with a far return that drops the flags (RETF 2) or with one
# that leaves them on the stack: its own carry counts for both.
raise_break:
    pop word ptr cs:back
    mov cs:before, sp
    clc
    int 0x23
    pushf
    pop word ptr cs:returned
    cmp sp, cs:before
    je 1f
    add sp, 2
1:  push word ptr cs:back
    push word ptr cs:returned
    popf
    ret

handed:   .ascii "handed back\r\n"
handed_end:
kept:     .ascii "not handed back\r\n"
kept_end:
owner:    .word 0
scan:     .byte 0

previous: .word 0, 0
before:   .word 0
returned: .word 0
back:     .word 0
checking: .byte 0
asked:    .byte 0
resident_end:

install:
    hook_int21 hook, previous
    stay_resident resident_end
