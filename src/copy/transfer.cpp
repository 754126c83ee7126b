// Placeholder until the transfer engine lands.
#include "copy/transfer.h"
int16_t open_source(char*) { return -1; }
int16_t fill_buffer() { return -1; }
int16_t transfer_file(char*, char*) { return -1; }
int16_t create_dest(char*) { return -1; }
void close_dest(char*, uint16_t, int16_t) {}
int16_t open_dest_for_append(char*) { return -1; }
uint8_t* find_eof_char(uint8_t*, uint16_t) { return nullptr; }
