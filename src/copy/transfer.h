// The transfer engine: moves one source into the destination through the
// transfer buffer. Its state lives in copy_state.
#pragma once

#include <stdint.h>

// Each returns 0, or -1 after the failure has been reported.
[[nodiscard]] int16_t open_source(char* name);
[[nodiscard]] int16_t fill_buffer();
// Closes the source, if open, and forgets its chunk: a source not copied.
void drop_source();
[[nodiscard]] int16_t transfer_file(char* source, char* dest);
[[nodiscard]] int16_t create_dest(char* name);
// Finishes the open destination (dest_handle): the closing 0x1A and the
// source's stamp unless it failed, then closed, and deleted when it failed.
void close_dest(char* name, int16_t failed);
// close_dest for the open destination, which is counted when it did not fail.
void finish_dest(char* name, int16_t failed);
[[nodiscard]] int16_t open_dest_for_append(char* name);
// The first 0x1A among `length` bytes from `start`, or null.
[[nodiscard]] uint8_t* find_eof_char(uint8_t* start, uint16_t length);
