# RUN.COM: runs one program the way a test needs it. The tail names the
# program, a control prefix P and a working directory:
#     RUN C:\T\COPY.EXE C:\J\012 C:\W\012
# P.T holds the command tail's bytes, P.I (if present) becomes standard
# input, P.K (if present) is typed into the keyboard buffer (a byte FFh as
# the Ctrl-C that BREAK.COM takes for another process's), handle 1 goes to
# P.O and handle 2 to P.E. P.R receives "code kind verify break": the exit
# code and its kind from 4Dh and the verify and break-checking settings the
# program left (both are off when it starts), or "-error" when the exec
# fails.
    .code16
    .set KEYS_SIZE, 512
    .intel_syntax noprefix
    .include "helpers.inc"
    .text
    .globl _start
_start:
    cld
    keep_only stack_top           # the rest is for the child

    mov si, 0x81
    mov di, offset program
    call next_word
    mov di, offset control
    call next_word
    mov di, offset workdir
    call next_word

    # The tail: length byte, the bytes, a CR; at 127 bytes the CR lies past
    # what the PSP holds, and the tail is whole without it.
    mov al, 'T'
    mov cx, 127
    mov dx, offset tail + 1
    call read_control
    mov tail, al
    mov bx, ax
    mov byte ptr [tail + 1 + bx], 0x0d

    # Keys: one byte each. The buffer holds fifteen; the rest wait, and go
    # in as room is made, before each system call the program makes.
    mov al, 'K'
    mov cx, KEYS_SIZE
    mov dx, offset keys
    call read_control
    mov keys_left, ax
    mov word ptr next_key, offset keys
    call type_keys
    mov ax, 0x3521
    int 0x21
    mov previous, bx
    mov previous + 2, es
    mov dx, offset typing_hook
    mov ax, 0x2521
    int 0x21
    push ds
    pop es

    # Standard input from P.I when there is one.
    mov al, 'I'
    call control_name
    mov ax, 0x3d00
    int 0x21
    jc 1f
    xor cx, cx
    call force_handle
1:
    mov al, 'O'
    mov cx, 1
    call create_onto
    mov al, 'E'
    mov cx, 2
    call create_onto

    mov dx, offset workdir
    mov ah, 0x3b
    int 0x21
    jc exec_failed

    # Verify and break checking off, so that what the program leaves shows.
    mov ax, 0x2e00
    int 0x21
    mov ax, 0x3301
    xor dl, dl
    int 0x21

    mov ax, cs
    mov [params + 4], ax
    mov [params + 8], ax
    mov [params + 12], ax
    mov dx, offset program
    mov bx, offset params
    mov ax, 0x4b00
    mov cs:saved_sp, sp
    int 0x21
    cli
    mov dx, cs
    mov ss, dx
    mov sp, cs:saved_sp
    sti
    mov ds, dx
    mov es, dx
    cld
    pushf
    push ax
    push ds
    lds dx, previous
    mov ax, 0x2521
    int 0x21
    pop ds
    pop ax
    popf
    jc exec_failed
    mov ah, 0x4d
    int 0x21
    mov di, offset text
    push ax
    xor ah, ah
    call decimal
    pop ax
    mov al, ah
    call byte_after_blank
    mov ah, 0x54
    int 0x21
    call byte_after_blank
    mov ax, 0x3300
    int 0x21
    mov al, dl
    call byte_after_blank
    jmp write_result
exec_failed:
    mov di, offset text
    push ax
    mov al, '-'
    stosb
    pop ax
    call decimal
write_result:
    # Keys the program left unread must not reach the next one.
    push di
1:  mov ah, 0x01
    int 0x16
    jz 2f
    xor ah, ah
    int 0x16
    jmp 1b
2:  pop di
    mov ax, 0x0a0d
    stosw
    push di
    mov al, 'R'
    call create_control
    pop cx
    jc 1f
    mov bx, ax
    sub cx, offset text
    mov dx, offset text
    mov ah, 0x40
    int 0x21
    mov ah, 0x3e
    int 0x21
1:  mov dx, offset root
    mov ah, 0x3b
    int 0x21
    mov ax, 0x4c00
    int 0x21

# Before each system call, as many waiting keys as the buffer has room for.
typing_hook:
    call type_keys
    jmp dword ptr cs:[previous]

# Puts waiting keys into the keyboard buffer until it is full.
type_keys:
    push ax
    push cx
    push si
1:  cmp word ptr cs:keys_left, 0
    je 2f
    mov si, cs:next_key
    mov al, cs:[si]
    xor ah, ah
    cmp al, 3
    jne 3f
    mov ah, 0x2e            # Ctrl-C comes with the C key's scan code
3:  cmp al, 0xff            # FFh: a Ctrl-C for BREAK.COM to take as
    jne 4f                  # typed while another process is current
    mov ax, 0x0103
4:  mov cx, ax
    mov ah, 0x05
    int 0x16
    test al, al             # 1: the buffer is full
    jnz 2f
    inc word ptr cs:next_key
    dec word ptr cs:keys_left
    jmp 1b
2:  pop si
    pop cx
    pop ax
    ret

# Reads at most CX bytes of the control file of extension AL to DX; AX is
# the count, 0 when there is no such file.
read_control:
    push dx
    call control_name
    mov ax, 0x3d00
    int 0x21
    pop dx
    jc 2f
    mov bx, ax
    mov ah, 0x3f
    int 0x21
    jnc 1f
    xor ax, ax
1:  push ax
    mov ah, 0x3e
    int 0x21
    pop ax
    ret
2:  xor ax, ax
    ret

# Copies the next blank-separated word from SI to DI, NUL-terminated.
next_word:
1:  lodsb
    cmp al, ' '
    je 1b
    cmp al, 9
    je 1b
2:  cmp al, 0x0d
    je 3f
    cmp al, ' '
    je 3f
    cmp al, 9
    je 3f
    stosb
    lodsb
    jmp 2b
3:  dec si
    mov byte ptr [di], 0
    ret

# DX = the control prefix with the extension AL.
control_name:
    push si
    push di
    mov si, offset control
    mov di, offset name
1:  movsb
    cmp byte ptr [si], 0
    jne 1b
    mov byte ptr [di], '.'
    mov [di + 1], al
    mov byte ptr [di + 2], 0
    mov dx, offset name
    pop di
    pop si
    ret

# Makes handle CX refer to the file of handle AX, then closes AX.
force_handle:
    mov bx, ax
    push bx
    mov ah, 0x46
    int 0x21
    pop bx
    mov ah, 0x3e
    int 0x21
    ret

# Creates the control file of extension AL; AX is its handle, carry the
# failure.
create_control:
    call control_name
    mov ah, 0x3c
    xor cx, cx
    int 0x21
    ret

# Creates the control file of extension AL as handle CX.
create_onto:
    push cx
    call create_control
    pop cx
    jc 1f
    call force_handle
1:  ret

# Writes a blank and AL in decimal at DI.
byte_after_blank:
    push ax
    mov al, ' '
    stosb
    pop ax
    xor ah, ah
    # and on into decimal

# Writes AX in decimal at DI.
decimal:
    mov bx, 10
    xor cx, cx
1:  xor dx, dx
    div bx
    push dx
    inc cx
    test ax, ax
    jnz 1b
2:  pop ax
    add al, '0'
    stosb
    loop 2b
    ret

    .data
root:   .asciz "\\"
saved_sp: .word 0
# The exec block: the parent's environment, the tail, two empty FCBs.
params: .word 0, tail, 0, fcb, 0, fcb, 0
fcb:    .byte 0
        .ascii "           "
        .fill 25, 1, 0

    .bss
keys_left: .word 0
next_key: .word 0
previous: .word 0, 0
program: .fill 80, 1, 0
control: .fill 80, 1, 0
workdir: .fill 80, 1, 0
name:    .fill 84, 1, 0
tail:    .fill 129, 1, 0
keys:    .fill KEYS_SIZE, 1, 0
text:    .fill 16, 1, 0
        .fill 512, 1, 0
stack_top:
