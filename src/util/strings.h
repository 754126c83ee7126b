// String routines over NUL-terminated byte strings, and the scratch area.
#pragma once

#include <stdint.h>

#include "util/limits.h"

[[nodiscard]] uint16_t string_length(const char* text);
// The source, NUL included, to the destination; the length is measured first,
// so a destination below the source in the same buffer works.
char* string_copy(char* destination, const char* source);
char* string_append(char* destination, const char* source);
// -1, 0 or 1, comparing bytes as unsigned values.
[[nodiscard]] int16_t string_compare(const char* first, const char* second);
char* string_to_lower(char* text);
char* string_to_upper(char* text);
// A command line and its NUL at the low end of the stack region (128 bytes in
// the DOS layout), the same every time.
[[nodiscard]] char* scratch_area();
constexpr uint16_t SCRATCH_SIZE = TAIL_CHARACTERS + 1;

// Bounded forms for buffers of a known capacity (NUL included): 0, or -1
// with nothing written when the result would not fit.
[[nodiscard]] int16_t string_copy_within(char* destination, uint16_t capacity, const char* source);
[[nodiscard]] int16_t string_append_within(char* destination, uint16_t capacity,
                                           const char* source);
