// The memory routines the compiler may call for copies and clears of
// records: the string instructions, with ES the data segment as always.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    void* const start = destination;
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
    return start;
}

void* memmove(void* destination, const void* source, size_t count) {
    if (destination <= source || count == 0) return memcpy(destination, source, count);
    // Overlapping from above: copy from the last byte down.
    void* const start = destination;
    uint8_t* last_to = static_cast<uint8_t*>(destination) + count - 1;
    const uint8_t* last_from = static_cast<const uint8_t*>(source) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld"
                 : "+D"(last_to), "+S"(last_from), "+c"(count)
                 :
                 : "memory");
    return start;
}

void* memset(void* destination, int value, size_t count) {
    void* const start = destination;
    asm volatile("rep stosb" : "+D"(destination), "+c"(count) : "a"(value) : "memory");
    return start;
}

int memcmp(const void* first, const void* second, size_t count) {
    const auto* a = static_cast<const uint8_t*>(first);
    const auto* b = static_cast<const uint8_t*>(second);
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}
}
