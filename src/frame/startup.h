// Start-up and the memory of the transfer buffer.
#pragma once

#include <stdint.h>

#include "frame/startup_record.h"
#include "util/limits.h"

// The program segment prefix, as far as start-up reads it.
constexpr uint16_t PSP_SIZE = 256;
constexpr uint16_t PSP_MEMORY_TOP = 2;
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;
// A tail longer than the PSP holds (TAIL_CHARACTERS beyond 127, on Linux)
// runs on past the PSP's end: the host's PSP area is that much longer, its
// length byte says 0xFF, and the tail ends at its carriage return. The DOS
// layout's area is the PSP alone.
constexpr uint16_t PSP_AREA_SIZE =
    TAIL_CHARACTERS > PSP_SIZE - PSP_TAIL ? PSP_TAIL + TAIL_CHARACTERS + 1 : PSP_SIZE;
constexpr uint8_t LONG_TAIL_LENGTH = 0xFF;
constexpr uint16_t TAIL_BUFFER_SIZE = TAIL_CHARACTERS + 1;

// The program proper, called with the command tail once the frame is set up;
// it ends the process itself.
using ProgramMain = void (*)(char* tail);

// Where the host starts the program, on the program's own stack, with the
// PSP segment and the data segment base; the PSP itself is reached through
// the host. The frame knows nothing above it, so it is handed `main`. Ends
// the process.
[[noreturn]] void program_entry(uint16_t psp_segment, uint16_t data_segment, ProgramMain main);

// The command tail from the PSP as a NUL-terminated string of at most
// TAIL_CHARACTERS (127 in the DOS layout), cut before its first carriage
// return.
char* fetch_command_tail();

// Grows the block into the transfer buffer: *size becomes 60,096 and *offset
// 5,440, or *size 0 (and *offset untouched) when the system refuses.
void grow_transfer_buffer(uint16_t* offset, uint16_t* size);
void shrink_transfer_buffer();

// The memory of the grown block at a data-segment offset of the transfer
// buffer; null while the block is not grown.
uint8_t* transfer_buffer_at(uint16_t offset);
