// Console output on handle 1 and the answer key.
#pragma once

#include <stdint.h>

#include "sys/dos.h"

constexpr uint16_t PRINTF_BUFFER_SIZE = 130;

// One write of `count` bytes to standard output; callers ignore the result.
SysResult console_write(const void* buffer, uint16_t count);
void console_newline();
void console_putc(uint16_t ch);
// Formats (see format.h) and writes the text in one system call, nothing for
// an empty text; a text of more than PRINTF_BUFFER_SIZE - 1 characters leaves
// in pieces of that size. Returns the number of characters written.
uint16_t console_printf(const char* format, ...);
// One key without echo: echoed when printable, then CR LF; 1 for Y or y.
int16_t read_yes_no();
