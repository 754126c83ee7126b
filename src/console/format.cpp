// Placeholder until the formatting engine lands.
#include "console/format.h"
char* format_out;
void format_text(const char*, va_list) {}
char* number_to_text(char* end, uint16_t, uint32_t) { return end; }
char* hex_upper_to_text(char* end, uint32_t) { return end; }
uint16_t long_to_decimal(char*, uint32_t) { return 0; }
void decimal_add(const char*, char*) {}
