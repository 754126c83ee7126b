// Start-up and the memory of the transfer buffer.
#pragma once

#include <stdint.h>

#include "frame/startup_record.h"

// The program segment prefix, as far as start-up reads it.
constexpr uint16_t PSP_SIZE = 256;
constexpr uint16_t PSP_MEMORY_TOP = 2;
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;
constexpr uint16_t TAIL_BUFFER_SIZE = 128;

// The program proper, called with the command tail once the frame is set up;
// it ends the process itself.
using ProgramMain = void (*)(char* tail);

// Where the host starts the program, on the program's own stack, with the
// PSP segment and the data segment base; the PSP itself is reached through
// the host. The frame knows nothing above it, so it is handed `main`. Ends
// the process.
[[noreturn]] void program_entry(uint16_t psp_segment, uint16_t data_segment, ProgramMain main);

// The command tail from the PSP as a NUL-terminated string of at most 127
// characters, cut before its first carriage return.
char* fetch_command_tail();

// Grows the block into the transfer buffer: *size becomes 60,096 and *offset
// 5,440, or *size 0 (and *offset untouched) when the system refuses.
void grow_transfer_buffer(uint16_t* offset, uint16_t* size);
void shrink_transfer_buffer();

// The memory of the grown block at a data-segment offset of the transfer
// buffer; null while the block is not grown.
uint8_t* transfer_buffer_at(uint16_t offset);
