// String routines and the scratch area.
#include "util/strings.h"

namespace {
// One buffer shared by every caller of scratch_area: a second use overwrites what the first left
// there.
char scratch[SCRATCH_SIZE];
}  // namespace

uint16_t string_length(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

// Copies upward, so a destination overlapping from above would overwrite the terminator before it
// is read.
char* string_copy(char* destination, const char* source) {
    // One pass, the terminator too.
    uint16_t i = 0;
    while ((destination[i] = source[i]) != '\0') ++i;
    return destination;
}

char* string_append(char* destination, const char* source) {
    string_copy(destination + string_length(destination), source);
    return destination;
}

int16_t string_compare(const char* first, const char* second) {
    // Ends at the first byte that differs, or at the end both share.
    for (uint16_t i = 0;; ++i) {
        // Plain char may be signed; as unsigned bytes, 0x80 sorts after 'z'.
        const uint8_t a = static_cast<uint8_t>(first[i]);
        const uint8_t b = static_cast<uint8_t>(second[i]);
        if (a < b) return -1;
        if (a > b) return 1;
        // Both bytes are equal here, so one zero ends both strings. "ab" sorts before "abc"
        // because its NUL is below 'c'.
        if (a == 0) return 0;
    }
}

char* string_to_lower(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 0x20);
    }
    return text;
}

char* string_to_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 0x20);
    }
    return text;
}

char* scratch_area() {
    return scratch;
}

int16_t string_copy_within(char* destination, uint16_t capacity, const char* source) {
    // Equality fails too, as the NUL needs a byte: capacity 8 holds 7 characters.
    if (string_length(source) >= capacity) return -1;
    string_copy(destination, source);
    return 0;
}

int16_t string_append_within(char* destination, uint16_t capacity, const char* source) {
    const uint16_t used = string_length(destination);
    // Keeps the subtraction below from wrapping: capacity 8 with 9 used would leave 65535.
    if (used >= capacity) return -1;
    return string_copy_within(destination + used, static_cast<uint16_t>(capacity - used), source);
}
