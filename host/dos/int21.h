// The DOS host's way into the system: interrupt 21h with the registers a
// function takes, and the carry flag that tells a failure.
#pragma once

#include <stdint.h>

#include "sys/host.h"

namespace dos {

struct Registers {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

// Issues the call with AX, BX, CX and DX as given (DS and ES are the data
// segment) and leaves in them what the system returns; true when it returns
// with carry set. SI and DI are not counted on to survive the call.
inline bool int21(Registers& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
                 :
                 : "esi", "edi", "memory");
    return carry;
}

// The data-segment offset of a buffer or name: the program's pointers are
// offsets in its one data segment.
inline uint16_t near(const void* address) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address));
}

// With carry set AX holds the DOS error code; otherwise `value` is the result.
inline host::Answer answer(bool carry, const Registers& r, uint16_t value) {
    if (carry) return {0, static_cast<uint8_t>(r.ax)};
    return {value, 0};
}

// The PSP segment, recorded by start-up, for the PSP's bytes and the block.
extern uint16_t psp_segment;

}  // namespace dos
