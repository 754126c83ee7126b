// The formatting engine: %[-][0][width][.precision][l](d|u|x|X|s|c), every LF
// written as CR LF, decimal by repeated string addition.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// The output cursor: each character is stored at format_out, which advances;
// a NUL is stored at the end without advancing.
extern char* format_out;

// Arguments: a 16-bit integer (passed as int) per directive, a 32-bit integer
// (int32_t or uint32_t) for d, u, x, X with "l", a string pointer for s.
void format_text(const char* format, va_list arguments);

char* number_to_text(char* end, uint16_t radix, uint32_t value);
char* hex_upper_to_text(char* end, uint32_t value);
uint16_t long_to_decimal(char* out, uint32_t value);
void decimal_add(const char* source, char* destination);
