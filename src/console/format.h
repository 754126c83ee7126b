// The formatting engine: %[-][0][width][.precision][l](d|u|x|X|s|c), every LF
// written as CR LF, decimal by repeated string addition.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// The output cursor: each character is stored at format_out, which advances;
// a NUL is stored at the end without advancing.
extern char* format_out;

// Arguments, one per directive and one more per '*', read from the list as
// the compiler passes them:
//  - a 16-bit integer arrives as int: the engine reads an int and keeps its
//    low 16 bits, sign-extended for d, zero-extended otherwise;
//  - with "l", d, u, x and X read a 32-bit integer (int32_t or uint32_t) as
//    uint32_t, which on this platform is va_arg(arguments, unsigned int);
//  - s reads a const char* (a null pointer prints as an empty string).
// Decimal text is exact from 0 to 99,999,999 and never carries a sign; larger
// values keep bits 0 to 30 and their last eight digits.
// The caller's buffer must hold the whole result and its NUL.
void format_text(const char* format, va_list arguments);

// A buffer that may be too small for the whole text. The engine keeps the
// last byte for the NUL; when a character would reach it, `flush` receives
// the characters from `start` and the text goes on at `start` again. Without
// a flush the rest of the text is dropped. `flushed` counts the characters
// handed to flush, so the whole length is flushed + (format_out - start).
struct FormatBound {
    char* start;
    char* end;  // one past the last byte; above start
    void (*flush)(const char* text, uint16_t count);
    uint16_t flushed;
};

// format_text from bound.start, never storing at or beyond bound.end.
void format_text_within(FormatBound& bound, const char* format, va_list arguments);

char* number_to_text(char* end, uint16_t radix, uint32_t value);
char* hex_upper_to_text(char* end, uint32_t value);
uint16_t long_to_decimal(char* out, uint32_t value);
void decimal_add(const char* source, char* destination);
